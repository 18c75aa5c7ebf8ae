// Buffer uploads on the recording device: buffer sizing and growth, the recorded barriers and copies,
// the bytes that arrive, and the uploader's thread.
#include "lumara/frame/buffer_uploader.h"

#include "tests/support/recording_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <numeric>
#include <thread>

namespace buffer_uploader_test {

using ferrin_recording::RecordedCommand;
using ferrin_recording::RecordingBuffer;
using ferrin_recording::RecordingCommandList;
using ferrin_recording::RecordingDevice;
using Lumara::BufferPair;
using Lumara::BufferUploader;
using testing::ElementsAre;

// Fills one request with STORAGE usage and no formats; tests that want formatted views change the
// result before running it. first and end count elements of stride bytes, so (data, 10, 20, 4)
// names bytes 40 to 80. Both data and pair are kept as plain pointers, so the array and the pair
// have to outlive the batch.
BufferUploader::Upload upload(const void* data, uint64_t first, uint64_t end, uint64_t stride,
                              BufferPair* pair) {
    BufferUploader::Upload result;
    result.data = data;
    result.first = first;
    result.end = end;
    result.stride = stride;
    result.bufferFlags = ferrin::RenderBufferFlag::STORAGE;
    result.buffers = pair;
    return result;
}

// The cast holds because the buffers in these tests come from a RecordingDevice. The buffer must
// exist, and the reference dies with it, so fetch the bytes again after a batch that regrows the
// pair.
const std::vector<uint8_t>& bytesOf(const std::unique_ptr<ferrin::RenderBuffer>& buffer) {
    return static_cast<const RecordingBuffer&>(*buffer).bytes;
}

// Counts up from start and wraps after 255: pattern(320, 0x80) runs 0x80 to 0xFF, then starts
// again at 0. Different starts give arrays that differ at each index, so stale bytes show up.
std::vector<uint8_t> pattern(size_t size, uint8_t start) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), start);
    return bytes;
}

class BufferUploaderTest : public testing::Test {
protected:
    // One batch in the fixed order, on one command list that is then executed.
    const std::vector<RecordedCommand>& runBatch(const std::vector<BufferUploader::Upload>& batch) {
        {
            // The inner block ends this execution before the commands are returned, so by then the
            // copies have reached the destination buffers that the tests read.
            Lumara::RenderWorkerExecution execution(&worker_);
            uploader_.submit(&worker_, batch);
            uploader_.commandListBeforeBarriers(&worker_);
            uploader_.commandListCopyResources(&worker_);
            uploader_.commandListAfterBarriers(&worker_);
            // Has to come before the execution ends: the uploader's thread fills the upload
            // buffers, and the recorded copies read them when the list is executed.
            uploader_.wait();
        }
        // The reference points into the worker's own command list, which starts afresh with each
        // batch, so a test must finish reading one batch's commands before it runs the next.
        return static_cast<const RecordingCommandList&>(*worker_.commandList).commands();
    }

    // Runs after the test body's locals are gone, so faults from releasing its BufferPairs are
    // caught too. The message is evaluated only when the expectation fails, which keeps front()
    // away from an empty vector.
    void TearDown() override {
        const std::vector<std::string> faults = device_.journal.faults();
        EXPECT_TRUE(faults.empty()) << faults.front();
    }

    // Declared first and so destroyed last, because the worker and the uploader below both hold a
    // pointer to it.
    RecordingDevice device_;
    Lumara::RenderWorker worker_{&device_, "Workload Graphics", ferrin::RenderCommandListType::DIRECT};
    BufferUploader uploader_{&device_};
};

TEST(BufferUploaderSizing, GrowsByHalfAgainInStepsOf256) {
    // The half is rounded down before the step up: 171 + 85 = 256 fits one step, while 172 + 86 =
    // 258 needs two. 1024 gives exactly 1536 and stays there, 1025 gives 1537 and moves on to
    // 1792. A need of 0 still gets one step.
    const std::pair<uint64_t, uint64_t> cases[] = {{0, 256},     {1, 256},     {100, 256},
                                                   {171, 256},   {172, 512},   {1000, 1536},
                                                   {1024, 1536}, {1025, 1792}, {1 << 20, 3 << 19}};
    for (const auto& [needed, size] : cases)
        EXPECT_EQ(BufferUploader::allocationSize(needed), size) << needed;
}

TEST_F(BufferUploaderTest, CreatesUploadAndDestinationBuffersOfTheGrownSize) {
    const std::vector<uint8_t> small = pattern(100, 1);
    const std::vector<uint8_t> large = pattern(1000, 2);
    BufferPair first, second;
    // 250 elements of 4 bytes are the 1000 bytes of large: 1000 + 500 = 1500, which rounds up to
    // 1536.
    auto formatted = upload(large.data(), 0, 250, 4, &second);
    formatted.bufferFlags = ferrin::RenderBufferFlag::FORMATTED | ferrin::RenderBufferFlag::STORAGE;
    formatted.formats = {ferrin::RenderFormat::R32_UINT, ferrin::RenderFormat::R8_UINT};
    runBatch({upload(small.data(), 0, 100, 1, &first), formatted});

    const std::vector<ferrin::RenderBufferDesc> created = device_.createdBuffers();
    ASSERT_EQ(created.size(), 4u);
    // Buffers are created pair by pair in batch order, the upload buffer before its destination: 0
    // and 1 belong to first, 2 and 3 to second. The requested flags go to the destination alone.
    EXPECT_EQ(created[0].size, 256u);
    EXPECT_EQ(created[0].heapType, ferrin::RenderHeapType::UPLOAD);
    EXPECT_EQ(created[0].flags, ferrin::RenderBufferFlag::NONE);
    EXPECT_EQ(created[1].size, 256u);
    EXPECT_EQ(created[1].heapType, ferrin::RenderHeapType::DEFAULT);
    EXPECT_EQ(created[1].flags, ferrin::RenderBufferFlag::STORAGE);
    EXPECT_EQ(created[2].size, 1536u);
    EXPECT_EQ(created[3].size, 1536u);
    EXPECT_EQ(created[3].flags, formatted.bufferFlags);
    EXPECT_EQ(first.allocatedSize, 256u);
    EXPECT_EQ(second.allocatedSize, 1536u);

    ASSERT_EQ(second.views.size(), 2u);
    // Views follow the order of formats, so index 1 is the R8_UINT one, and they look at the
    // destination buffer rather than the upload buffer.
    const auto& view = static_cast<const ferrin_recording::RecordingBufferFormattedView&>(*second.views[1]);
    EXPECT_EQ(view.buffer, second.destinationBuffer.get());
    EXPECT_EQ(view.format, ferrin::RenderFormat::R8_UINT);
    // Compares the 100 source bytes; the rest of the 256-byte buffer is left unchecked.
    EXPECT_TRUE(std::equal(small.begin(), small.end(), bytesOf(first.destinationBuffer).begin()));
    EXPECT_TRUE(std::equal(large.begin(), large.end(), bytesOf(second.destinationBuffer).begin()));
}

TEST_F(BufferUploaderTest, RecordsBarriersAndCopiesOfNonEmptyUploadsOnly) {
    const std::vector<uint8_t> data = pattern(64, 0);
    BufferPair a, empty, b;
    const std::vector<RecordedCommand>& commands =
        runBatch({upload(data.data(), 0, 16, 4, &a), upload(nullptr, 0, 3, 4, &empty),
                  upload(data.data(), 0, 8, 8, &b)});
    // One barrier command for the whole batch, a copy for each of a and b, and one more barrier
    // command. The middle upload has a window of three elements but null data, so it appears in
    // none of them.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].name, "barriers");
    EXPECT_THAT(commands[0].values, ElementsAre(ferrin::RenderBarrierStage::COPY));
    ASSERT_EQ(commands[0].bufferBarriers.size(), 2u);
    EXPECT_EQ(commands[0].bufferBarriers[0].buffer, a.destinationBuffer.get());
    EXPECT_EQ(commands[0].bufferBarriers[0].access, ferrin::RenderBufferAccess::WRITE);
    EXPECT_EQ(commands[0].bufferBarriers[1].buffer, b.destinationBuffer.get());
    EXPECT_TRUE(commands[0].textureBarriers.empty());

    EXPECT_EQ(commands[1].name, "copyBufferRegion");
    EXPECT_THAT(commands[1].objects, ElementsAre(a.destinationBuffer.get(), a.uploadBuffer.get()));
    // The two offsets, then the size in bytes: 16 elements of 4 bytes make 64.
    EXPECT_THAT(commands[1].values, ElementsAre(0, 0, 64));
    EXPECT_THAT(commands[2].objects, ElementsAre(b.destinationBuffer.get(), b.uploadBuffer.get()));

    EXPECT_EQ(commands[3].name, "barriers");
    // After the copies the buffers turn readable for drawing, compute and further copies, where
    // the first barrier had opened them for writing by the copy stage alone.
    EXPECT_THAT(commands[3].values,
                ElementsAre(ferrin::RenderBarrierStage::GRAPHICS | ferrin::RenderBarrierStage::COMPUTE |
                            ferrin::RenderBarrierStage::COPY));
    ASSERT_EQ(commands[3].bufferBarriers.size(), 2u);
    EXPECT_EQ(commands[3].bufferBarriers[1].access, ferrin::RenderBufferAccess::READ);
    EXPECT_EQ(empty.allocatedSize, 256u) << "a pair without buffers gets them even for an empty upload";
}

TEST_F(BufferUploaderTest, AnEmptyBatchRecordsNothingButCreatesMissingBuffers) {
    const uint32_t words[2] = {7, 8};
    BufferPair none, nothingToCopy;
    // Two ways to be empty: null data with a real window, and real data with a window of no
    // elements. Neither leaves even a barrier command, yet each pair gets its upload and
    // destination buffer, four in all.
    EXPECT_TRUE(runBatch({upload(nullptr, 0, 10, 4, &none), upload(words, 0, 0, 4, &nothingToCopy)}).empty());
    EXPECT_EQ(none.allocatedSize, 256u);
    EXPECT_NE(none.destinationBuffer, nullptr);
    EXPECT_EQ(nothingToCopy.allocatedSize, 256u);
    EXPECT_EQ(device_.createdBuffers().size(), 4u);
    // Now the pairs have buffers, so an empty window makes and records nothing, even one that lies
    // beyond the buffers' end.
    EXPECT_TRUE(runBatch({upload(nullptr, 0, 10, 4, &none), upload(words, 2, 2, 4, &nothingToCopy),
                          upload(words, 500, 100, 4, &nothingToCopy)})
                    .empty());
    // An end of 100 elements means 400 bytes, more than the 256 allocated, but the window from 500
    // to 100 is empty and so does not make the pair grow.
    EXPECT_EQ(device_.createdBuffers().size(), 4u);
}

TEST_F(BufferUploaderTest, NewBuffersTakeTheWholeArrayUpToTheWindowsEnd) {
    const std::vector<uint8_t> data = pattern(80, 0x40);
    BufferPair pair;
    // The window covers bytes 40 to 80, but fresh buffers hold nothing for the elements before it,
    // so the copy has to start at 0.
    const std::vector<RecordedCommand>& commands = runBatch({upload(data.data(), 10, 20, 4, &pair)});
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_THAT(commands[1].values, ElementsAre(0, 0, 80)) << "all of [0, 20), not only the window";
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytesOf(pair.destinationBuffer).begin()));

    // A regrow keeps only the new buffers: the earlier elements come along again.
    const std::vector<uint8_t> grown = pattern(320, 0x80);
    // The larger stride forces the regrow: 20 elements of 16 bytes are 320, more than the 256
    // allocated, and 320 + 160 = 480 rounds up to 512.
    const std::vector<RecordedCommand>& regrown = runBatch({upload(grown.data(), 10, 20, 16, &pair)});
    EXPECT_THAT(regrown[1].values, ElementsAre(0, 0, 320));
    EXPECT_EQ(pair.allocatedSize, 512u);
    EXPECT_TRUE(std::equal(grown.begin(), grown.end(), bytesOf(pair.destinationBuffer).begin()));
}

TEST_F(BufferUploaderTest, AWindowRefreshesOnlyItsBytes) {
    const std::vector<uint8_t> before = pattern(80, 0);
    // Differs from before by 100 at each index, so each byte shows which of the two arrays it came
    // from.
    const std::vector<uint8_t> after = pattern(80, 100);
    BufferPair pair;
    runBatch({upload(before.data(), 0, 20, 4, &pair)});
    const auto* uploadBuffer = pair.uploadBuffer.get();
    const std::vector<RecordedCommand>& commands = runBatch({upload(after.data(), 10, 15, 4, &pair)});
    EXPECT_EQ(pair.uploadBuffer.get(), uploadBuffer) << "no new buffers";
    // Elements 10 to 15 of 4 bytes: offset 40 on both sides, 20 bytes long.
    EXPECT_THAT(commands[1].values, ElementsAre(40, 40, 20));
    const std::vector<uint8_t>& gpu = bytesOf(pair.destinationBuffer);
    for (size_t i = 0; i < 80; ++i) EXPECT_EQ(gpu[i], i >= 40 && i < 60 ? after[i] : before[i]) << i;
    const auto& upload = static_cast<const RecordingBuffer&>(*pair.uploadBuffer);
    // One map and one unmap for each of the two batches; the upload buffer does not stay mapped
    // between them.
    EXPECT_EQ(upload.maps, 2u);
    EXPECT_EQ(upload.unmaps, 2u);
}

TEST_F(BufferUploaderTest, RegrowingReplacesViewsAndReleasesTheOldBuffers) {
    const std::vector<uint8_t> data = pattern(600, 0);
    BufferPair pair;
    auto formatted = upload(data.data(), 0, 10, 4, &pair);
    formatted.bufferFlags = ferrin::RenderBufferFlag::FORMATTED;
    formatted.formats = {ferrin::RenderFormat::R32_FLOAT};
    runBatch({formatted});
    const auto* firstView = pair.views[0].get();
    // Grows the need from 40 to 600 bytes, past the 256 allocated, so the same request now needs
    // new buffers and a new view.
    formatted.end = 150;
    runBatch({formatted});
    ASSERT_EQ(pair.views.size(), 1u);
    EXPECT_NE(pair.views[0].get(), firstView);
    const auto& view = static_cast<const ferrin_recording::RecordingBufferFormattedView&>(*pair.views[0]);
    EXPECT_EQ(view.buffer, pair.destinationBuffer.get());
    const std::vector<std::string> events = device_.journal.events();
    // The old upload buffer and the old destination. Their replacements are still held by pair at
    // this point, so they do not add to the count.
    EXPECT_EQ(std::count(events.begin(), events.end(), "release buffer"), 2);
    // Emptying the pair releases its views before the buffer they view (the journal would say).
    pair = BufferPair();
    EXPECT_TRUE(pair.views.empty());
}

TEST_F(BufferUploaderTest, BuffersTheDeviceRefusesAreLeftOutAndMadeOnTheNextBatch) {
    const std::vector<uint8_t> data = pattern(1200, 3);
    BufferPair small, large;
    // 1200 bytes ask for 1200 + 600 = 1800, rounded up to 2048, which is over this limit, while
    // 100 bytes ask for 256 and pass. The large upload is listed first, so its refusal must not
    // stop the one after it.
    device_.maxBufferSize = 1024;
    const std::vector<RecordedCommand>& commands =
        runBatch({upload(data.data(), 0, 1200, 1, &large), upload(data.data(), 0, 100, 1, &small)});
    EXPECT_EQ(large.destinationBuffer, nullptr);
    ASSERT_EQ(commands.size(), 3u);
    ASSERT_EQ(commands[0].bufferBarriers.size(), 1u);
    EXPECT_EQ(commands[0].bufferBarriers[0].buffer, small.destinationBuffer.get());
    EXPECT_THAT(commands[1].objects, ElementsAre(small.destinationBuffer.get(), small.uploadBuffer.get()));

    device_.maxBufferSize = UINT64_MAX;
    // The window starts at 600, but the pair still has no buffers, so elements 0 to 600 have to
    // come along as well.
    const std::vector<RecordedCommand>& retried = runBatch({upload(data.data(), 600, 1200, 1, &large)});
    ASSERT_EQ(retried.size(), 3u);
    EXPECT_THAT(retried[1].values, ElementsAre(0, 0, 1200)) << "new buffers take the whole array";
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytesOf(large.destinationBuffer).begin()));
}

TEST(BufferUploader, WaitWithNothingPendingReturnsAtOnce) {
    RecordingDevice device;
    BufferUploader uploader(&device);
    // A wait that expected a batch would hang here rather than fail an expectation. The second
    // call shows that waiting can be repeated.
    uploader.wait();
    uploader.wait();
}

TEST(BufferUploader, AnIdleUploaderStopsWithoutCopying) {
    RecordingDevice device;
    { BufferUploader uploader(&device); }
    EXPECT_TRUE(device.createdBuffers().empty());
    EXPECT_TRUE(device.journal.events().empty());
}

// The names of this process's threads, from the task list.
std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    // If the directory cannot be opened the loop does not start and the result is empty.
    while (dirent* entry = tasks ? readdir(tasks) : nullptr) {
        if (entry->d_name[0] == '.') continue;
        // A thread may end between the listing and this read; getline then fails and an empty name
        // is added, which matches no name the tests count.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    if (tasks) closedir(tasks);
    return names;
}

TEST(BufferUploader, EachUploaderHasItsNamedThread) {
    RecordingDevice device;
    Lumara::RenderWorker worker(&device, "Framebuffer Graphics", ferrin::RenderCommandListType::DIRECT);
    // Counted first so that the test depends on the difference and not on which other threads the
    // process has.
    const std::vector<std::string> namesBefore = threadNames();
    const auto before = std::count(namesBefore.begin(), namesBefore.end(), "Lumara Buffer");
    {
        BufferUploader first(&device), second(&device);
        // A batch has been through each thread's loop once it is waited for, so each named itself.
        for (BufferUploader* uploader : {&first, &second}) {
            uploader->submit(&worker, {});
            uploader->wait();
        }
        const std::vector<std::string> names = threadNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), "Lumara Buffer"), before + 2);
    }
    // Both uploaders are destroyed by now, and their threads must have ended with them for the
    // count to fall back.
    const std::vector<std::string> names = threadNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Lumara Buffer"), before);
}

// Two callers, each with its worker, uploader and arrays, submitting, recording and waiting in loops
// on one device while their uploaders' threads copy (run under ThreadSanitizer as well).
TEST(BufferUploader, CallersOnTwoThreadsUploadIndependently) {
    RecordingDevice device;
    auto caller = [&device](uint8_t seed) {
        Lumara::RenderWorker worker(&device, "Texture Direct", ferrin::RenderCommandListType::DIRECT);
        BufferUploader uploader(&device);
        BufferPair pairs[2];
        std::vector<uint8_t> arrays[2];
        for (int round = 0; round < 40; ++round) {
            // Grows from 16 to 952 bytes over the rounds, past the 256 of the first buffers, so
            // this pair regrows while the other caller is busy. The second array ends at 164 bytes
            // and stays within its first 256.
            arrays[0] = pattern(16 + round * 24, uint8_t(seed + round));
            arrays[1] = pattern(8 + round * 4, uint8_t(seed * 3 + round));
            {
                Lumara::RenderWorkerExecution execution(&worker);
                // On odd rounds the second window starts at element 1 and leaves byte 0 as an
                // earlier round wrote it, which is why the comparison below skips round % 2 bytes.
                uploader.submit(&worker,
                                {upload(arrays[0].data(), 0, arrays[0].size() / 4, 4, &pairs[0]),
                                 upload(arrays[1].data(), round % 2, arrays[1].size(), 1, &pairs[1])});
                uploader.commandListBeforeBarriers(&worker);
                uploader.commandListCopyResources(&worker);
                uploader.commandListAfterBarriers(&worker);
                uploader.wait();
            }
            EXPECT_TRUE(
                std::equal(arrays[0].begin(), arrays[0].end(), bytesOf(pairs[0].destinationBuffer).begin()));
            EXPECT_TRUE(std::equal(arrays[1].begin() + round % 2, arrays[1].end(),
                                   bytesOf(pairs[1].destinationBuffer).begin() + round % 2));
        }
    };
    std::thread first(caller, uint8_t(1));
    std::thread second(caller, uint8_t(50));
    first.join();
    second.join();
    // Read after both joins, when each caller's pairs, uploader and worker are destroyed, so
    // faults from their release count too.
    EXPECT_TRUE(device.journal.faults().empty());
}

} // namespace buffer_uploader_test
