// Render workers and one-off executions on the recording device.
#include "lumara/frame/render_worker.h"

#include "tests/support/recording_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace render_worker_test {

using ferrin_recording::RecordingCommandList;
using ferrin_recording::RecordingCommandQueue;
using ferrin_recording::RecordingDevice;
using ferrin_recording::RecordingFence;
using testing::ElementsAre;

// The inner scope destroys the worker before the journal is read, so the six events cover its
// whole life. Teardown must mirror creation: the fence goes first and the queue last.
TEST(RenderWorker, CreatesQueueListAndFenceAndReleasesThemInReverse) {
    RecordingDevice device;
    {
        Lumara::RenderWorker worker(&device, "Texture Copy", ferrin::RenderCommandListType::COPY);
        EXPECT_EQ(worker.name, "Texture Copy");
        EXPECT_EQ(worker.device, &device);
        EXPECT_TRUE(worker.usable());
        EXPECT_EQ(static_cast<RecordingCommandQueue&>(*worker.commandQueue).type,
                  ferrin::RenderCommandListType::COPY);
    }
    EXPECT_THAT(device.journal.events(),
                ElementsAre("create commandQueue", "create commandList", "create commandFence",
                            "release commandFence", "release commandList", "release commandQueue"));
}

// The scope of the execution object is the job: its constructor opens the list, and its destructor
// closes the list, submits it with the fence and waits. The checks inside the scope see the open
// state, those after it the finished one.
TEST(RenderWorkerExecution, OpensClosesExecutesAndWaits) {
    RecordingDevice device;
    Lumara::RenderWorker worker(&device, "Workload Graphics", ferrin::RenderCommandListType::DIRECT);
    auto& list = static_cast<RecordingCommandList&>(*worker.commandList);
    auto& fence = static_cast<RecordingFence&>(*worker.commandFence);
    const auto& queue = static_cast<const RecordingCommandQueue&>(*worker.commandQueue);

    ferrin::RenderBufferDesc desc;
    desc.size = 16;
    desc.heapType = ferrin::RenderHeapType::UPLOAD;
    auto source = device.createBuffer(desc);
    desc.heapType = ferrin::RenderHeapType::DEFAULT;
    auto destination = device.createBuffer(desc);
    // Byte 3 is the marker. The copy below moves all 16 bytes from offset 0 to offset 0, so the
    // marker must turn up at the same index in the destination.
    static_cast<uint8_t*>(source->map(0, nullptr))[3] = 0x5A;
    {
        Lumara::RenderWorkerExecution execution(&worker);
        EXPECT_TRUE(list.isRecording());
        list.copyBufferRegion({destination.get(), 0}, {source.get(), 0}, 16);
        // Recording alone must not signal the fence; submission waits for the end of the scope.
        EXPECT_EQ(fence.signals, 0u);
    }
    EXPECT_FALSE(list.isRecording());
    EXPECT_EQ(fence.signals, 1u);
    EXPECT_EQ(fence.waits, 1u);
    ASSERT_EQ(queue.submissions().size(), 1u);
    EXPECT_THAT(queue.submissions()[0].commandLists, ElementsAre(&list));
    EXPECT_EQ(queue.submissions()[0].fence, &fence);
    // Adding the two counts checks both in one line: the submission synchronises through the fence
    // and uses no semaphores.
    EXPECT_EQ(queue.submissions()[0].waitSemaphoreCount + queue.submissions()[0].signalSemaphoreCount, 0u);
    EXPECT_EQ(static_cast<ferrin_recording::RecordingBuffer&>(*destination).bytes[3], 0x5A);

    // The list is reused for the next job.
    { Lumara::RenderWorkerExecution execution(&worker); }
    // An empty job is still submitted and signalled, which takes the count from 1 to 2. The
    // command list being empty afterwards shows that opening it again dropped the copy of the
    // first job.
    EXPECT_EQ(fence.signals, 2u);
    EXPECT_TRUE(list.commands().empty());
    // The streamed message is evaluated only when the expectation fails, so faults()[0] is not
    // read while the list of faults is empty.
    EXPECT_TRUE(device.journal.faults().empty()) << device.journal.faults()[0];
}

// A queue that counts what reaches it, standing in for one whose command list could not be made.
class CountingQueue : public ferrin::RenderCommandQueue {
public:
    std::unique_ptr<ferrin::RenderCommandList> createCommandList() override { return nullptr; }
    std::unique_ptr<ferrin::RenderSwapChain> createSwapChain(const ferrin::RenderSwapChainDesc&) override {
        return nullptr;
    }
    void executeCommandLists(const ferrin::RenderCommandList* const*, uint32_t,
                             ferrin::RenderCommandSemaphore* const*, uint32_t,
                             ferrin::RenderCommandSemaphore* const*, uint32_t,
                             ferrin::RenderCommandFence*) override {
        // Counts calls, not command lists, so even a submission with zero lists would show up.
        ++executions;
    }
    void waitForCommandFence(ferrin::RenderCommandFence*) override { ++waits; }

    int executions = 0;
    int waits = 0;
};

// Takes the command list away from a complete worker, then tries each route to the queue: the
// scoped execution, execute() and wait(). All of them must return without touching the queue or
// the null list.
TEST(RenderWorker, AWorkerWithoutACommandListRunsNothing) {
    RecordingDevice device;
    Lumara::RenderWorker worker(&device, "Present Graphics", ferrin::RenderCommandListType::DIRECT);
    auto queue = std::make_unique<CountingQueue>();
    // The raw pointer is taken before ownership moves to the worker. It stays valid for the checks
    // because the worker keeps the queue until the end of the test.
    const CountingQueue* counting = queue.get();
    // The list is dropped before the queue is replaced, since the assignment below destroys the
    // old queue. This keeps the order of the worker's own teardown, list before queue.
    worker.commandList.reset();
    worker.commandQueue = std::move(queue);
    EXPECT_FALSE(worker.usable());
    { Lumara::RenderWorkerExecution execution(&worker); }
    worker.execute();
    worker.wait();
    EXPECT_EQ(counting->executions, 0);
    EXPECT_EQ(counting->waits, 0);
}

} // namespace render_worker_test
