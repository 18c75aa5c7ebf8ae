// The host's capture callback on frames as the present thread hands them over: which presents become
// dumps and under which names, the read-back rows turned into RGBA, the console's own image beside
// them, the latency measurement's precedence and the "edges" measurement with its reply.
#include "gfx/console_link.h"
#include "gfx/context_services.h"
#include "gfx/current_application.h"
#include "gfx/present_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace present_capture_test {

using zanth::capture::Job;
using Capture = Lumara::PresentQueue::Capture;

// The callback's view of the console is these three globals: a test sets the countdown and the
// folder, the hooks in link_console hand them out, and replies gathers the answers. They outlive
// each test, so link_console resets them before the next one starts.
std::atomic<int> edges_left{0};
std::string edges_folder_text;
std::vector<std::string> replies;

void link_console() {
    edges_left = 0;
    edges_folder_text.clear();
    replies.clear();
    zanth::gfx::ConsoleLink link;
    link.take_shot_request = [](bool) { return std::string(); };
    link.reply_shot = [](const std::string&, std::uint64_t, int, int, double) {};
    link.complete_wait = [](std::uint64_t) {};
    link.reply = [](const std::string& text) { replies.push_back(text); };
    // The hook returns a reference, so the capture code counts down the same atomic that a test
    // sets and later reads back. A copy would leave edges_left unchanged and break the check that
    // it ends at 0.
    link.edges_countdown = []() -> std::atomic<int>& { return edges_left; };
    link.edges_folder = [] { return edges_folder_text; };
    zanth::gfx::set_console_link(link);
}

// A read-back frame of one grey level, rows padded to 256 bytes as the present queue leaves them.
struct Frame {
    // The pitch rounds 4 bytes per pixel up to a multiple of 256: width 64 gives exactly 256,
    // width 96 needs 384 and gets 512. The 0xEE fill stays in the padding, so a reader that
    // forgets the pitch picks up visibly wrong pixels.
    Frame(std::uint32_t w, std::uint32_t h, std::uint8_t level = 0)
        : width(w), height(h), pitch((4 * w + 255) & ~255u), bytes(std::size_t(pitch) * h, 0xEE) {
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) set(x, y, level, level, level);
        }
    }
    void set(std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::uint8_t* p = &bytes[std::size_t(y) * pitch + 4 * x];
        // Bytes lie in the order blue, green, red, alpha, so the code under test has to swap red
        // and blue. The odd alpha of 7 would show in the expected pixels if it were passed on
        // instead of being replaced by 255.
        p[0] = b, p[1] = g, p[2] = r, p[3] = 7; // the capture's alpha is dropped
    }
    // The result points into this frame's bytes and owns nothing, so the Frame must outlive the
    // on_capture call that reads it.
    Capture capture(std::uint64_t present) const {
        Capture c;
        c.pixels = bytes.data();
        c.width = width;
        c.height = height;
        c.rowPitch = pitch;
        c.presentCount = present;
        c.presentedToWindow = true;
        return c;
    }
    std::uint32_t width, height, pitch;
    std::vector<std::uint8_t> bytes;
};

// Builds the pixel through memory so that its bytes lie as R, G, B, A on any host, which is the
// layout the jobs are compared in.
std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t bytes[4] = {r, g, b, 255};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

class PresentCaptureTest : public testing::Test {
protected:
    void SetUp() override {
        link_console();
        // The services are global as well: without this reset, a latency hook installed by an
        // earlier test would still be offered the frames of the next one.
        zanth::gfx::set_context_services({});
        zanth::gfx::current_rdram.store(reinterpret_cast<std::uint8_t*>(memory_.data()));
    }
    // memory_ goes away with the fixture, so the global pointer to it must be cleared first.
    void TearDown() override { zanth::gfx::current_rdram.store(nullptr); }

    // Jobs land in jobs_ during the call to on_capture, so tests can check them right after it. A
    // second make destroys the previous object and with it the reference returned earlier, while
    // queue_ and jobs_ carry on.
    zanth::capture::PresentCapture& make(zanth::capture::CaptureOptions options) {
        capture_ = std::make_unique<zanth::capture::PresentCapture>(
            queue_, std::move(options), [this](Job job) { jobs_.push_back(std::move(job)); });
        return *capture_;
    }
    static zanth::capture::CaptureOptions dumping(std::int32_t every, bool pair = false) {
        zanth::capture::CaptureOptions options;
        options.dump_dir = "dumps";
        options.dump_every = every;
        options.pair = pair;
        return options;
    }
    // A 16-bit pixel of the console's image as guest memory holds it.
    void put16(std::uint32_t physical, std::uint16_t value) {
        // Guest memory is kept as 32-bit words in host order, which swaps the two 16-bit halves of
        // each word on a little-endian host. Physical address 0x100000 is therefore stored at
        // offset 0x100002, and 0x100002 at 0x100000.
        std::memcpy(reinterpret_cast<std::uint8_t*>(memory_.data()) + (physical ^ 2u), &value, sizeof value);
    }

    // Eight megabytes of zeroed guest memory, held as words so that a 32-bit pixel can be stored
    // by plain assignment at its address divided by 4.
    std::vector<std::uint32_t> memory_ = std::vector<std::uint32_t>(0x800000 / 4);
    Lumara::PresentQueue queue_;
    std::unique_ptr<zanth::capture::PresentCapture> capture_;
    std::vector<Job> jobs_;
};

TEST(CaptureFileNames, FollowTheFramesAndSizes) {
    EXPECT_EQ(zanth::capture::present_file_name(0, 1280, 720), "present_000000_1280x720.png");
    EXPECT_EQ(zanth::capture::present_file_name(30, 640, 480), "present_000030_640x480.png");
    // Six digits are a minimum width, not a limit: a seven-digit number is written in full rather
    // than cut.
    EXPECT_EQ(zanth::capture::present_file_name(1234567, 8, 8), "present_1234567_8x8.png");
    EXPECT_EQ(zanth::capture::native_file_name(60, 320, 240), "present_000060_native_320x240.png");
    EXPECT_EQ(zanth::capture::edges_file_name(7, 1920, 1080), "edges_000007_1920x1080.png");
}

TEST_F(PresentCaptureTest, EveryThirtiethPresentIsDumpedUnderItsNumber) {
    zanth::capture::PresentCapture& capture = make(dumping(30));
    const Frame frame(64, 2);
    // A present is due when its number divides by 30, so 0, 30 and 60 pass while their neighbours
    // 1, 29, 31 and 61 do not. Number 0 counts as due.
    for (std::uint64_t present : {0, 1, 29, 30, 31, 60, 61}) capture.on_capture(frame.capture(present));
    ASSERT_EQ(jobs_.size(), 3u);
    const char* names[] = {"present_000000_64x2.png", "present_000030_64x2.png", "present_000060_64x2.png"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(jobs_[i].frame, 30 * i);
        EXPECT_EQ(jobs_[i].first.path, std::filesystem::path("dumps") / names[i]);
        EXPECT_EQ(jobs_[i].first.width, 64u);
        EXPECT_EQ(jobs_[i].first.height, 2u);
        EXPECT_TRUE(jobs_[i].second.pixels.empty()) << "no pair without --present-pair";
    }
}

TEST_F(PresentCaptureTest, NothingIsDumpedWithoutAFolderOrAnInterval) {
    zanth::capture::CaptureOptions no_folder = dumping(1);
    no_folder.dump_dir.clear();
    const Frame frame(64, 1);
    // Present 0 is a multiple of whatever interval is given, so it would be dumped if the missing
    // folder or the interval of 0 or -3 did not stop it.
    for (const zanth::capture::CaptureOptions& options : {no_folder, dumping(0), dumping(-3)}) {
        make(options).on_capture(frame.capture(0));
    }
    EXPECT_TRUE(jobs_.empty());
}

TEST_F(PresentCaptureTest, ReadBackRowsBecomeOpaqueRgbaWithoutTheirPadding) {
    // Three pixels fill 12 of the 256 bytes in a row. The six expected pixels thus prove that the
    // second row is read from byte 256 and that none of the padding gets in.
    Frame frame(3, 2);
    frame.set(0, 0, 10, 20, 30);
    frame.set(2, 0, 255, 0, 1);
    frame.set(1, 1, 4, 5, 6);
    make(dumping(1)).on_capture(frame.capture(5));
    ASSERT_EQ(jobs_.size(), 1u);
    const std::vector<std::uint32_t> expected = {rgba(10, 20, 30), rgba(0, 0, 0), rgba(255, 0, 1),
                                                 rgba(0, 0, 0),    rgba(4, 5, 6), rgba(0, 0, 0)};
    EXPECT_EQ(jobs_[0].first.pixels, expected);
}

TEST_F(PresentCaptureTest, ThePairCarriesTheConsolesImageWhenItsSizeFits) {
    // Channels 0, 16 and 31 of a 16-bit pixel widen to 0, 131 and 255.
    const std::uint32_t origin = 0x100000;
    // Red sits in bits 11 to 15, green in 6 to 10, blue in 1 to 5 and alpha in bit 0. The first
    // pixel has its alpha bit set and the second has not, yet both must come out opaque.
    put16(origin, static_cast<std::uint16_t>(0 << 11 | 16 << 6 | 31 << 1 | 1));
    put16(origin + 2, static_cast<std::uint16_t>(31 << 11 | 0 << 6 | 16 << 1));
    // The 16-bit image takes 320 * 240 * 2 = 153600 bytes, so this word lies just past it at
    // 0x125800. Red is the top byte: the pixel reads as 0x11, 0x22, 0x33, and the low byte 0x44 is
    // dropped.
    memory_[(origin + 320 * 240 * 2) / 4] = 0x11223344; // the first pixel of a 32-bit image after it

    zanth::capture::PresentCapture& capture = make(dumping(1, true));
    const Frame frame(64, 1);
    struct Case {
        std::uint8_t size;
        std::uint32_t address, width, height;
        bool paired;
    };
    // The first two rows pass, one for each supported pixel size. Each later row spoils one value
    // of the first: a width of 1100 or 63, a height of 1025 or 0, or a pixel size of 1 or 0.
    const Case cases[] = {
        {2, origin, 320, 240, true},
        {3, origin + 320 * 240 * 2, 64, 1, true},
        {2, origin, 1100, 240, false},
        {2, origin, 63, 240, false},
        {2, origin, 320, 1025, false},
        {2, origin, 320, 0, false},
        {1, origin, 320, 240, false},
        {0, origin, 320, 240, false},
    };
    for (const Case& c : cases) {
        // Each capture adds one job, paired or not, so the job count doubles as the present
        // number: case i is present i and ends up in jobs_[i].
        Capture shown = frame.capture(jobs_.size());
        shown.videoPixelSize = c.size;
        shown.framebufferAddress = c.address;
        shown.videoWidth = c.width;
        shown.videoHeight = c.height;
        capture.on_capture(shown);
    }
    ASSERT_EQ(jobs_.size(), std::size(cases));
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        EXPECT_EQ(!jobs_[i].second.pixels.empty(), cases[i].paired) << "case " << i;
    }
    // This refers into jobs_, so it may only be used before the next on_capture, whose push_back
    // can move the elements.
    const zanth::capture::Image& native = jobs_[0].second;
    EXPECT_EQ(native.path, std::filesystem::path("dumps") / "present_000000_native_320x240.png");
    EXPECT_EQ(native.width, 320u);
    EXPECT_EQ(native.height, 240u);
    ASSERT_EQ(native.pixels.size(), 320u * 240);
    EXPECT_EQ(native.pixels[0], rgba(0, 131, 255));
    EXPECT_EQ(native.pixels[1], rgba(255, 0, 131));
    EXPECT_EQ(jobs_[1].second.pixels[0], rgba(0x11, 0x22, 0x33));

    // The size and dimensions set below are those of the first case, which did get a pair, so here
    // it is the missing memory that holds the pair back.
    zanth::gfx::current_rdram.store(nullptr);
    Capture unknown_memory = frame.capture(99);
    unknown_memory.videoPixelSize = 2;
    unknown_memory.videoWidth = 320;
    unknown_memory.videoHeight = 240;
    capture.on_capture(unknown_memory);
    EXPECT_TRUE(jobs_.back().second.pixels.empty()) << "no guest memory yet, no pair";
}

TEST_F(PresentCaptureTest, AFrameTheLatencyMeasurementUsedIsNotDumped) {
    // Static, because the hook captures nothing and can still reach them; the test flips use
    // between the two presents.
    static bool use = true;
    static std::uint64_t offered = 0;
    zanth::gfx::ContextServices services;
    services.latency_capture = [](const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t,
                                  std::uint64_t frame) {
        // The number is noted before the answer is given, which shows that the measurement is
        // offered the frame ahead of the dump. Answering true claims present 12 and no job
        // follows; answering false lets present 13 go on to be dumped.
        offered = frame;
        return use;
    };
    zanth::gfx::set_context_services(services);
    zanth::capture::PresentCapture& capture = make(dumping(1));
    const Frame frame(64, 1);
    capture.on_capture(frame.capture(12));
    EXPECT_EQ(offered, 12u);
    EXPECT_TRUE(jobs_.empty());
    use = false;
    capture.on_capture(frame.capture(13));
    EXPECT_EQ(jobs_.size(), 1u);
}

// Two frames of 48 x 48 (bands of 2 columns and 2 rows): black, then black with one change.
struct EdgesCase {
    const char* what;
    void (*change)(Frame& frame);
    const char* reply;
};

TEST_F(PresentCaptureTest, EdgesCompareEachFrameWithTheOneBefore) {
    // Worked through for the first case: column 0 changes by 120, and averaged with the unchanged
    // column 1 the left band gives 60. Each row has one changed pixel in 48, so 120 / 48 = 2.50
    // for both row bands. All rows tie at that value and the first is named, hence row_y=0.
    const EdgesCase cases[] = {
        {"left column grey 120",
         [](Frame& f) {
             for (std::uint32_t y = 0; y < 48; ++y) f.set(0, y, 120, 120, 120);
         },
         "ok edges frames=1 size=48x48 band=2 left_mean=60.00 left_max=60.00 right_mean=0.00 right_max=0.00 "
         "col_max=120.00 col_x=0 top_mean=2.50 top_max=2.50 bottom_mean=2.50 bottom_max=2.50 row_max=2.50 row_y=0"},
        {"bottom row grey 96",
         [](Frame& f) {
             // Row 47 changes by 96 and shares its band with an unchanged row, giving 48. Each
             // column sees one changed pixel in 48, so 96 / 48 = 2.00, and the tie between columns
             // goes to column 0.
             for (std::uint32_t x = 0; x < 48; ++x) f.set(x, 47, 96, 96, 96);
         },
         "ok edges frames=1 size=48x48 band=2 left_mean=2.00 left_max=2.00 right_mean=2.00 right_max=2.00 "
         "col_max=2.00 col_x=0 top_mean=0.00 top_max=0.00 bottom_mean=48.00 bottom_max=48.00 row_max=96.00 "
         "row_y=47"},
        {"right column green: luma 150 x 200 >> 8",
         [](Frame& f) {
             // Green weighs 150 of 256 in the luma: 150 * 200 = 30000, shifted right by 8 is 117.
             // The right band halves that to 58.50, and each row gets 117 / 48 = 2.4375, printed
             // as 2.44.
             for (std::uint32_t y = 0; y < 48; ++y) f.set(47, y, 0, 200, 0);
         },
         "ok edges frames=1 size=48x48 band=2 left_mean=0.00 left_max=0.00 right_mean=58.50 right_max=58.50 "
         "col_max=117.00 col_x=47 top_mean=2.44 top_max=2.44 bottom_mean=2.44 bottom_max=2.44 row_max=2.44 "
         "row_y=0"},
    };
    // One capture object serves all the cases, so each measurement must start without the bands of
    // the one before. The interval of 0 keeps ordinary dumps out of jobs_.
    zanth::capture::PresentCapture& capture = make(dumping(0));
    for (const EdgesCase& c : cases) {
        replies.clear();
        edges_left = 2; // the console's request of 1 frame
        const Frame black(48, 48);
        Frame changed(48, 48);
        c.change(changed);
        capture.on_capture(black.capture(1));
        EXPECT_TRUE(replies.empty()) << c.what << ": the first frame only fills the bands";
        capture.on_capture(changed.capture(2));
        ASSERT_EQ(replies.size(), 1u) << c.what;
        EXPECT_EQ(replies[0], c.reply) << c.what;
        EXPECT_EQ(edges_left.load(), 0);
    }
    EXPECT_TRUE(jobs_.empty());
}

TEST_F(PresentCaptureTest, EdgesKeepAtMostSixImagesAndStartAfreshOnANewSize) {
    zanth::capture::PresentCapture& capture = make(dumping(0));
    edges_folder_text = "edge shots";
    // Nine presents follow, 0 to 8. Present 4 changes the size and throws away what the first four
    // gathered, but it still uses up one of the nine, leaving four comparisons: 5 to 8, each with
    // the present before it.
    edges_left = 9;
    const Frame small(48, 48, 10), large(96, 48, 10), large_bright(96, 48, 70);
    for (std::uint64_t present = 0; present < 4; ++present) capture.on_capture(small.capture(present));
    // A new size: its first frame is only a start again.
    capture.on_capture(large.capture(4));
    for (std::uint64_t present = 5; present < 9; ++present) {
        // Odd presents have level 70 and even ones 10, so each comparison differs by 60. A mean of
        // exactly 60.00 shows that the unchanging small frames were not averaged in.
        capture.on_capture((present % 2 ? large_bright : large).capture(present));
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].substr(0, 42), "ok edges frames=4 size=96x48 band=4 left_m");
    EXPECT_NE(replies[0].find("left_mean=60.00"), std::string::npos) << replies[0];
    // Presents 0 to 5 use up the six images, four at the old size and two at the new, so the
    // change of size does not restart this count.
    ASSERT_EQ(jobs_.size(), 6u);
    EXPECT_EQ(jobs_[0].first.path, std::filesystem::path("edge shots") / "edges_000000_48x48.png");
    EXPECT_EQ(jobs_[5].first.path, std::filesystem::path("edge shots") / "edges_000005_96x48.png");

    // The next measurement may keep six images again.
    edges_left = 2;
    // Present 20 fills the bands and 21 is compared with it, giving frames=1 and two more images
    // on top of the six.
    capture.on_capture(small.capture(20));
    capture.on_capture(small.capture(21));
    EXPECT_EQ(jobs_.size(), 8u);
    EXPECT_NE(replies.back().find("frames=1 size=48x48"), std::string::npos);
}

TEST_F(PresentCaptureTest, AConsoleWithoutTheMeasurementOnlyDumps) {
    zanth::gfx::ConsoleLink link;
    link.reply = [](const std::string& text) { replies.push_back(text); };
    zanth::gfx::set_console_link(link);
    // The countdown is set but this link has no hook leading to it, so nothing may be forced: the
    // queue's interval stays at 0 and both presents go through the normal dump path.
    edges_left = 2;
    zanth::capture::PresentCapture& capture = make(dumping(1));
    capture.force_while_edges_pending();
    EXPECT_EQ(queue_.captureInterval.load(), 0);
    const Frame frame(48, 48);
    capture.on_capture(frame.capture(0));
    capture.on_capture(frame.capture(1));
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(jobs_.size(), 2u);
}

TEST_F(PresentCaptureTest, AnEdgesRequestCapturesEveryPresentUntilItsReply) {
    zanth::capture::PresentCapture& capture = make(dumping(30));
    // Two separate intervals are at play: the queue's decides which presents are captured at all,
    // the one in the options which captures are dumped.
    queue_.captureInterval = 30;
    capture.force_while_edges_pending();
    EXPECT_EQ(queue_.captureInterval.load(), 30) << "nothing pending";

    edges_left = 3;
    capture.force_while_edges_pending();
    EXPECT_EQ(queue_.captureInterval.load(), 1);
    // The second call finds the interval already forced to 1. It must not remember that 1 as the
    // value to restore, or the queue would go on capturing each present after the reply.
    capture.force_while_edges_pending();
    const Frame frame(48, 48);
    // The three presents use up the countdown of 3, so the reply comes with present 31. Of them
    // only 30 divides by the dump interval.
    for (std::uint64_t present : {29, 30, 31}) capture.on_capture(frame.capture(present));
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_EQ(queue_.captureInterval.load(), 30) << "the interval of before, not the forced 1";
    ASSERT_EQ(jobs_.size(), 1u) << "only the due present is dumped meanwhile";
    EXPECT_EQ(jobs_[0].frame, 30u);

    // A measurement that ended before its captures were forced leaves the interval alone.
    edges_left = 2;
    // The 30 remembered from the first measurement has to be forgotten once restored; if it were
    // written back again here, the 5 would be lost.
    queue_.captureInterval = 5;
    capture.on_capture(frame.capture(40));
    capture.on_capture(frame.capture(41));
    EXPECT_EQ(queue_.captureInterval.load(), 5);
}

} // namespace present_capture_test
