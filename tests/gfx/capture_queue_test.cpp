// The capture queue and its writers: the 512 MiB bound on pending pixels, every queued job written by
// the time shutdown returns, nothing taken afterwards, and the process's writers' PNG files and log
// lines checked with pngcheck and ImageMagick.
#include "gfx/capture_queue.h"
#include "host/stats.h"
#include "tests/firstrun/run_tool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace capture_queue_test {

namespace fs = std::filesystem;
using zanth::capture::Job;

// Each pixel takes 4 bytes, so the weight is 4 times pixels. Path and size stay unset, which is
// enough for the tests whose writers look only at the frame number.
Job job_of(std::uint64_t frame, std::size_t pixels) {
    Job job;
    job.frame = frame;
    job.first.pixels.assign(pixels, 0);
    return job;
}

TEST(CaptureQueueLimit, AFullHdFrameDoesNotFitBelowOneByteOfRoom) {
    constexpr std::uint64_t full_hd = 1920ull * 1080 * 4;
    EXPECT_EQ(zanth::capture::job_bytes(job_of(0, 1920 * 1080)), full_hd);
    EXPECT_EQ(full_hd, 8294400u);
    const std::uint64_t limit = zanth::capture::pending_limit;
    EXPECT_EQ(limit, 512ull << 20);
    // The first argument is what is already pending, the second what is to be added. Reaching the
    // limit exactly is allowed, going past it is not.
    EXPECT_FALSE(zanth::capture::fits(limit - 1, full_hd));
    EXPECT_TRUE(zanth::capture::fits(limit - full_hd, full_hd));
    EXPECT_TRUE(zanth::capture::fits(0, limit));
    EXPECT_FALSE(zanth::capture::fits(0, limit + 1));
    // Pending above the limit refuses even an empty job. Computing the room as limit minus pending
    // would wrap around here, since both are unsigned.
    EXPECT_FALSE(zanth::capture::fits(limit + 1, 0));
}

// A writer that holds its first job until released.
struct GatedWriter {
    std::mutex mutex;
    // Serves both directions, the test waiting for a start and the writer waiting for the release,
    // so each change has to notify all waiters.
    std::condition_variable changed;
    bool open = false;
    int started = 0;
    std::vector<std::uint64_t> written;

    void write(Job& job) {
        std::unique_lock lock(mutex);
        // Counted before blocking, so wait_started() can see a job that is still held. The wait
        // below gives up the mutex, without which neither wait_started() nor release() could get
        // in.
        ++started;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        written.push_back(job.frame);
    }
    void wait_started(int count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started >= count; });
    }
    void release() {
        std::lock_guard lock(mutex);
        // Never goes back to false, so later jobs pass straight through.
        open = true;
        changed.notify_all();
    }
};

TEST(CaptureQueue, JobsPastTheLimitAreDroppedAndShutdownWritesTheRest) {
    GatedWriter writer;
    std::atomic<std::uint64_t> dropped{0};
    zanth::capture::CaptureQueue queue(100, 1, [&](Job& job) { writer.write(job); }, dropped);
    ASSERT_TRUE(queue.enqueue(job_of(0, 25))); // 100 bytes: taken by the writer, which holds it
    // Until the writer has taken job 0, its 100 bytes still count as pending and the jobs below
    // would be refused. Pending covers waiting jobs only, not the one being written.
    writer.wait_started(1);
    EXPECT_EQ(queue.pending_bytes(), 0u);
    // Five jobs of 5 pixels weigh 20 bytes each and fill the limit of 100 exactly.
    for (std::uint64_t frame = 1; frame <= 5; ++frame) EXPECT_TRUE(queue.enqueue(job_of(frame, 5)));
    EXPECT_EQ(queue.pending_bytes(), 100u);
    EXPECT_FALSE(queue.enqueue(job_of(6, 1))) << "one byte past the limit";
    EXPECT_EQ(dropped.load(), 1u);
    EXPECT_TRUE(queue.enqueue(job_of(7, 0))) << "an empty image weighs nothing";

    // Must come before shutdown(), which waits for the writer and would otherwise never return.
    writer.release();
    queue.shutdown();
    // A single writer keeps the order of the queue. Frame 6 is missing because it was dropped,
    // while the weightless frame 7 was taken although the queue was full.
    EXPECT_EQ(writer.written, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(queue.pending_bytes(), 0u);
    EXPECT_FALSE(queue.enqueue(job_of(8, 1))) << "nothing is taken after shutdown";
    EXPECT_EQ(dropped.load(), 2u);
    // A repeated shutdown has to return with nothing left to do; the destructor follows it as
    // well.
    queue.shutdown();
}

TEST(CaptureQueue, ThreeWritersShareTheJobsAndShutdownLosesNone) {
    std::mutex mutex;
    std::vector<std::uint64_t> written;
    std::atomic<std::uint64_t> dropped{0};
    {
        zanth::capture::CaptureQueue queue(
            zanth::capture::pending_limit, zanth::capture::writer_count,
            [&](Job& job) {
                // Several writer threads call this at once, and push_back on a shared vector needs
                // the lock.
                std::lock_guard lock(mutex);
                written.push_back(job.frame);
            },
            dropped);
        // All 200 jobs together weigh 200 * 64 * 4 = 51200 bytes, so none can be dropped even if
        // no writer has started yet.
        for (std::uint64_t frame = 0; frame < 200; ++frame) ASSERT_TRUE(queue.enqueue(job_of(frame, 64)));
    } // destroyed while jobs may still be queued
    // The order between writers is not fixed. Once sorted, the list must be exactly 0 to 199,
    // which rules out both lost and doubled jobs.
    std::sort(written.begin(), written.end());
    ASSERT_EQ(written.size(), 200u);
    for (std::uint64_t frame = 0; frame < 200; ++frame) EXPECT_EQ(written[frame], frame);
    EXPECT_EQ(dropped.load(), 0u);
}

TEST(CaptureQueue, AWriterThatThrowsKeepsWriting) {
    std::atomic<int> written{0};
    std::atomic<std::uint64_t> dropped{0};
    zanth::capture::CaptureQueue queue(
        zanth::capture::pending_limit, 1,
        [&](Job& job) {
            // An exception that left the thread's function would end the process, so the queue has
            // to catch it, report the frame and go on. With one writer, job 1 can only be written
            // by the thread that just failed.
            if (job.frame == 0) throw std::runtime_error("disk full");
            ++written;
        },
        dropped);
    testing::internal::CaptureStderr();
    queue.enqueue(job_of(0, 1));
    queue.enqueue(job_of(1, 1));
    queue.shutdown();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[lumara] present 0: cannot write: disk full\n");
    EXPECT_EQ(written.load(), 1);
}

// Copies the bytes so that they lie in memory as R, G, B, A on any byte order, which is the layout
// the decoded file is compared with below.
std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    const std::uint8_t bytes[4] = {r, g, b, a};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

zanth::capture::Image image(const fs::path& path, std::uint32_t width, std::uint32_t height) {
    zanth::capture::Image result;
    result.path = path;
    result.width = width;
    result.height = height;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        // Red rises and green falls with the index. The images here have at most 128 pixels, so no
        // two pixels are equal and a shifted row or swapped channel shows up.
        result.pixels.push_back(rgba(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7));
    }
    return result;
}

TEST(ProcessCaptureQueue, WritesPngFilesThatOtherToolsRead) {
    // The process id keeps test processes that run side by side out of each other's folder.
    const fs::path folder = fs::path(testing::TempDir()) / ("capture-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    zanth::Stats& stats = zanth::stats();
    // The counter belongs to the whole process and may already have moved, so only the difference
    // is checked.
    const std::uint64_t dumps = stats.present_dumps.load();

    Job shown;
    shown.frame = 30;
    shown.first = image(folder / "present_000030_40x3.png", 40, 3);
    shown.second = image(folder / "present_000030_native_64x2.png", 64, 2);
    Job hidden;
    hidden.frame = 60;
    hidden.shown = false;
    hidden.first = image(folder / "present_000060_40x3.png", 40, 3);
    Job lost;
    lost.frame = 90;
    // The parent folder does not exist, so this write has to fail.
    lost.first = image(folder / "no such folder" / "present_000090_40x3.png", 40, 3);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Passed without std::move, because their paths and pixels are still compared below.
    zanth::capture::enqueue(shown);
    zanth::capture::enqueue(hidden);
    zanth::capture::enqueue(lost);
    // Messages come from the writer threads, so the captured output is complete only once shutdown
    // has returned.
    zanth::capture::shutdown();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE(out.find("[lumara] present 30: 40x3 -> " + shown.first.path.string() + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("[lumara] present 60: 40x3 (not shown: window occluded) -> " + hidden.first.path.string() +
                       "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("present 90"), std::string::npos) << "a file not written is not logged as written";
    EXPECT_EQ(err, "[lumara] present 90: cannot write " + lost.first.path.string() + "\n");
    // Counts jobs and not files: shown and hidden make 2, although shown wrote two images, and
    // lost adds nothing.
    EXPECT_EQ(stats.present_dumps.load(), dumps + 2);

    for (const zanth::capture::Image* written : {&shown.first, &shown.second, &hidden.first}) {
        const std::string path = written->path.string();
        EXPECT_EQ(fixtures::run_tool({"pngcheck", "-q", path}).status, 0) << path;
        const fixtures::ToolRun size = fixtures::run_tool({"identify", "-format", "%w %h %[channels]", path});
        EXPECT_EQ(size.out, std::to_string(written->width) + " " + std::to_string(written->height) + " srgba")
            << path;
        const std::string decoded = fixtures::run_tool({"convert", path, "-depth", "8", "rgba:-"}).out;
        // The sizes must agree before memcmp, which would otherwise read past the end of the
        // decoded data.
        ASSERT_EQ(decoded.size(), 4 * written->pixels.size()) << path;
        EXPECT_EQ(std::memcmp(decoded.data(), written->pixels.data(), decoded.size()), 0) << path;
        // No temporary file may remain beside a finished image.
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
    fs::remove_all(folder);
}

} // namespace capture_queue_test
