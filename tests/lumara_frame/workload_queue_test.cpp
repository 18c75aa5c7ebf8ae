// The workload ring and the "Lumara Workload" thread with a frame renderer that only notes what it
// was asked: one frame per workload without a target rate, interpolated series with an injected
// clock, repeats, the producer's wait for a free slot, shutdown with waiters, frame parameters from
// the settings, and a three-thread run for ThreadSanitizer.
#include "lumara/frame/workload_queue.h"

#include "lumara/frame/interpolation_stats.h"
#include "tests/support/recording_device.h"
#include "tests/support/synthetic_workload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace workload_queue_test {

using Lumara::FrameParameters;
using Lumara::UserConfiguration;
using Lumara::WorkloadQueue;
using lumara_testing::SyntheticWorkload;

// The address that publish gives its pair and showFramebuffer marks as displayed. The two must
// agree, or the workloads have no shown framebuffer and nothing is interpolated.
constexpr uint32_t shownAddress = 0x100000;

// Holds copies of a request's values. The request points into a ring slot that a later publish
// fills again, so the workload itself cannot be looked at afterwards.
struct NotedFrame {
    uint32_t slot;
    uint64_t workloadId;
    float previousWeight;
    float currentWeight;
    float deltaTime;
    // -1 is the framebuffer's own target; numbers from 0 up select the extra targets.
    int32_t interpolationTarget;
    bool hasTargetKey;
};

// The test's thread acts as the producer: start configures and sets up the queue, publish fills
// ring slots, and the workload thread calls the installed renderer, which appends to frames. Tests
// then usually wait for an id and for the barrier before they look at what was noted.
class WorkloadQueueTest : public testing::Test {
protected:
    // Declared first because the worker and the uploaders are built on its address; it is thereby
    // also destroyed after them.
    ferrin_recording::RecordingDevice device;
    Lumara::RenderWorker worker{&device, "Workload Graphics", ferrin::RenderCommandListType::DIRECT};
    Lumara::BufferUploader matchingUploader{&device};
    Lumara::BufferUploader pairUploader{&device};
    Lumara::BufferUploader reserveUploader{&device};
    Lumara::PresentQueue presentQueue;
    Lumara::SharedFrameResources shared;
    std::unique_ptr<WorkloadQueue> queue = std::make_unique<WorkloadQueue>();

    std::mutex framesMutex;
    std::vector<NotedFrame> frames;
    // Called on the workload thread inside each frame, after it was noted.
    std::function<void(size_t frameNumber)> duringFrame;
    // Atomic because the workload thread reads the clock while the test's thread may set the step.
    std::atomic<int64_t> clockMicroseconds{0};
    std::atomic<int64_t> clockStep{0}; // added by every reading

    // The queue has to go in the destructor's body. The frame list, its mutex, the callback and
    // the clock are declared after it, so normal member order would destroy them first while the
    // workload thread could still be using them. The present queue is stopped beforehand.
    ~WorkloadQueueTest() override {
        presentQueue.stop();
        queue.reset();
    }

    void start(uint32_t targetRate = 0, const ferrin::RenderPipeline* idlePipeline = nullptr,
               const ferrin::RenderPipelineLayout* idleLayout = nullptr) {
        {
            std::lock_guard lock(shared.settingsMutex);
            // Targets marked invalid would make the frame parameters drop the targets, which these
            // tests do not want on their first frame.
            shared.targetsInvalid = false;
            // A rate of 0 leaves the default refresh setting alone, with which no frames are
            // interpolated.
            if (targetRate != 0) {
                shared.userConfiguration.refreshRate = UserConfiguration::RefreshRate::Manual;
                shared.userConfiguration.refreshRateTarget = static_cast<int32_t>(targetRate);
            }
        }
        // fetch_add returns the value before the step: with a step of 40000 the readings are 0,
        // 40000, 80000 and so on. With a step of 0 time stands still and no frame can be late.
        queue->setClock([this] { return clockMicroseconds.fetch_add(clockStep); });
        queue->setFrameRenderer([this](WorkloadQueue&, const WorkloadQueue::FrameRequest& request) {
            size_t frameNumber = 0;
            {
                std::lock_guard lock(framesMutex);
                // Whether the target key is empty is worked out now, since only that answer is
                // kept.
                frames.push_back({request.slot, request.workload->id, request.previousWeight,
                                  request.currentWeight, request.deltaTime, request.interpolationTarget,
                                  !request.targetKey.isEmpty()});
                // Taken under the same lock as the append, so the number is the index of this very
                // frame.
                frameNumber = frames.size() - 1;
            }
            // Called with the mutex released: the callback may block for long or publish another
            // workload, and holding the lock would keep notedFrames waiting all that time.
            if (duringFrame) duringFrame(frameNumber);
        });
        WorkloadQueue::Context context;
        context.device = &device;
        context.worker = &worker;
        context.matchingUploader = &matchingUploader;
        context.pairUploader = &pairUploader;
        context.reserveUploader = &reserveUploader;
        context.presentQueue = &presentQueue;
        context.sharedResources = &shared;
        context.idlePipeline = idlePipeline;
        context.idlePipelineLayout = idleLayout;
        queue->setup(context);
    }

    // What the full sync does: fill the write slot, publish it, reset the next one.
    void publish(uint64_t id, uint32_t gameRate, uint64_t presentId = 0) {
        SyntheticWorkload(queue->writeSlot())
            .pair(shownAddress)
            .projection(Lumara::Projection::Perspective)
            .handover(id, presentId, gameRate);
        // From here on writeSlot returns the next slot, so the published one is no longer the
        // producer's to change. The call blocks while too many workloads are unreleased.
        queue->advanceWriteCursor();
        queue->writeSlot().reset(id);
    }

    // Returns a copy made under the lock, so a caller can walk it while the workload thread goes
    // on appending.
    std::vector<NotedFrame> notedFrames() {
        std::lock_guard lock(framesMutex);
        return frames;
    }

    // Takes no lock, so it has to be called before the first publish gives the workload thread
    // something to read it for.
    void showFramebuffer() { shared.framebufferManager.get(shownAddress).displayed = true; }
};

TEST_F(WorkloadQueueTest, WithoutATargetRateEachWorkloadIsOneFullFrame) {
    start();
    for (uint64_t id = 1; id <= 6; ++id) publish(id, 30);
    queue->waitForWorkloadId(6);
    // Once the id counts as processed, the barrier waits for the thread to finish what it is still
    // doing, such as the later frames of a series.
    queue->barrier();

    const std::vector<NotedFrame> noted = notedFrames();
    ASSERT_EQ(noted.size(), 6u);
    for (size_t i = 0; i < noted.size(); ++i) {
        // The ring has four slots, so six workloads use 0, 1, 2, 3 and then 0 and 1 again.
        EXPECT_EQ(noted[i].slot, i % 4);
        EXPECT_EQ(noted[i].workloadId, i + 1);
        EXPECT_EQ(noted[i].previousWeight, 0.0f);
        EXPECT_EQ(noted[i].currentWeight, 1.0f);
        EXPECT_EQ(noted[i].deltaTime, 1.0f / 30.0f);
        EXPECT_EQ(noted[i].interpolationTarget, -1);
    }
    EXPECT_EQ(queue->processedWorkloadId(), 6u);
    std::lock_guard lock(shared.settingsMutex);
    EXPECT_TRUE(shared.settingsApplied);
    EXPECT_FALSE(shared.settingsPending);
}

// A rate of 0 is not simply replaced by 30: a game at 30 gets two frames at a target of 60, while
// this one gets a single frame. Only its time step is the one of 30 frames per second.
TEST_F(WorkloadQueueTest, AGameWithoutARateTakesAThirtiethOfASecond) {
    start(60);
    showFramebuffer();
    publish(1, 0);
    queue->waitForWorkloadId(1);
    queue->barrier();
    const std::vector<NotedFrame> noted = notedFrames();
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].deltaTime, 0.033333335f);
}

// At 20 workloads and 60 frames per second each workload gets three frames, whose weights run 0 to
// 1/3, 1/3 to 2/3 and 2/3 to 1. One frame's current weight is the next one's previous weight, so
// motion has no gap. The time step is that of the shown rate, 1/60, not the game's 1/20.
TEST_F(WorkloadQueueTest, InterpolatedWorkloadsRenderTheirSeriesIntoExtraTargets) {
    start(60);
    showFramebuffer();
    // Each workload is published once the last one's series is done: one that waits would cut it short.
    for (uint64_t id = 1; id <= 2; ++id) {
        publish(id, 20);
        queue->waitForWorkloadId(id);
        queue->barrier();
    }

    const std::vector<NotedFrame> noted = notedFrames();
    ASSERT_EQ(noted.size(), 6u);
    const float thirds[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    for (size_t i = 0; i < noted.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(noted[i].workloadId, i / 3 + 1);
        EXPECT_NEAR(noted[i].previousWeight, thirds[i % 3], 1e-6);
        EXPECT_NEAR(noted[i].currentWeight, thirds[i % 3 + 1], 1e-6);
        EXPECT_EQ(noted[i].deltaTime, 1.0f / 60.0f);
        EXPECT_TRUE(noted[i].hasTargetKey);
        // Without multisampling the first frame goes into the framebuffer's own target.
        EXPECT_EQ(noted[i].interpolationTarget, static_cast<int32_t>(i % 3) - 1);
    }
    std::lock_guard lock(shared.seriesMutex);
    const Lumara::FrameSeries& series = shared.frameSeries[shared.currentSeries];
    // The total includes the first frame, while rendered is 2, as many as went to the extra
    // targets.
    EXPECT_EQ(series.total, 3u);
    EXPECT_EQ(series.rendered, 2u);
    EXPECT_FALSE(series.abandon);
}

// The present thread shows the first frame from the framebuffer's own target exactly when the targets
// are single-sampled, so the series must follow the targets' sample count, not the configured
// antialiasing (a device that cannot place the samples keeps its targets single-sampled).
struct SampleCountCase {
    UserConfiguration::Antialiasing configured;
    uint32_t targetSamples;
    int32_t firstTarget; // of the series' first frame; the second takes the next one
};

class WorkloadQueueSampleCountTest : public WorkloadQueueTest, public testing::WithParamInterface<SampleCountCase> {};

TEST_P(WorkloadQueueSampleCountTest, TheTargetsSampleCountDecidesWhereTheFirstFrameGoes) {
    const SampleCountCase& c = GetParam();
    // Set before start, while there is no frame that could be using the targets.
    shared.renderTargetManager.setMultisampling(Lumara::Multisampling(c.targetSamples, true));
    {
        std::lock_guard lock(shared.settingsMutex);
        // Survives start, which changes only the refresh rate settings.
        shared.userConfiguration.antialiasing = c.configured;
    }
    start(60);
    showFramebuffer();
    publish(1, 30);
    queue->waitForWorkloadId(1);
    queue->barrier();

    const std::vector<NotedFrame> noted = notedFrames();
    // 30 workloads at a target of 60 make two frames each, enough to see where the first goes and
    // that the second takes the next target.
    ASSERT_EQ(noted.size(), 2u);
    EXPECT_EQ(noted[0].interpolationTarget, c.firstTarget);
    EXPECT_EQ(noted[1].interpolationTarget, c.firstTarget + 1);
}

// In the first two rows the configured antialiasing and the targets contradict each other, so
// following the wrong one fails. In the third they agree.
INSTANTIATE_TEST_SUITE_P(Cases, WorkloadQueueSampleCountTest,
                         testing::Values(SampleCountCase{UserConfiguration::Antialiasing::MSAA4X, 1, -1},
                                         SampleCountCase{UserConfiguration::Antialiasing::None, 4, 0},
                                         SampleCountCase{UserConfiguration::Antialiasing::MSAA4X, 4, 0}));

// With the framebuffer shown, the same rates would give three frames. Without it there is no
// target to interpolate for, so the key is empty and the one frame has full weight.
TEST_F(WorkloadQueueTest, WithoutAShownFramebufferNothingIsInterpolated) {
    start(60);
    publish(1, 20);
    queue->waitForWorkloadId(1);
    queue->barrier();
    const std::vector<NotedFrame> noted = notedFrames();
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_FALSE(noted[0].hasTargetKey);
    EXPECT_EQ(noted[0].currentWeight, 1.0f);
}

TEST_F(WorkloadQueueTest, AWaitingWorkloadAbandonsTheRestOfASeries) {
    start(60);
    showFramebuffer();
    // The next workload arrives while the second frame of the first is rendered, once the first
    // publish is through: there is one producer at a time.
    std::promise<void> firstPublished;
    std::shared_future<void> published = firstPublished.get_future().share();
    // Installing the callback after start is fine, because no frame runs before the first publish.
    // Frame number 1 is the second frame of the first workload.
    duringFrame = [this, published](size_t frameNumber) {
        if (frameNumber != 1) return;
        published.wait();
        // Runs on the workload thread, the one that releases slots. Only the first workload is
        // unreleased at this point, so the second does not have to wait; a third would, and the
        // thread would then be waiting for itself.
        publish(2, 20);
    };
    publish(1, 20);
    firstPublished.set_value();
    queue->waitForWorkloadId(2);
    queue->barrier();

    const std::vector<NotedFrame> noted = notedFrames();
    // Two frames of the first workload and all three of the second; the first one's last third is
    // never drawn.
    ASSERT_EQ(noted.size(), 5u);
    EXPECT_EQ(noted[1].workloadId, 1u);
    EXPECT_EQ(noted[2].workloadId, 2u);
    // The abandoned frame's ticks were consumed: the next series starts a full window later.
    EXPECT_NEAR(noted[2].previousWeight, 0.0f, 1e-6);
    EXPECT_NEAR(noted[4].currentWeight, 1.0f, 1e-6);
}

TEST_F(WorkloadQueueTest, FramesThatMissTheBudgetAreDropped) {
    start(60);
    showFramebuffer();
    clockStep = 40000; // every reading of the clock is 40 ms later than the last
    // The statistics outlive a single test, so the count is taken as a difference.
    const uint64_t droppedBefore = Lumara::interpolationStats().droppedFrames;
    publish(1, 20);
    queue->waitForWorkloadId(1);
    queue->barrier();

    EXPECT_EQ(notedFrames().size(), 1u);
    EXPECT_EQ(Lumara::interpolationStats().droppedFrames - droppedBefore, 2u);
    std::lock_guard lock(shared.seriesMutex);
    // The flag tells the present side not to wait for the frames that were dropped.
    EXPECT_TRUE(shared.frameSeries[shared.currentSeries].abandon);
}

TEST_F(WorkloadQueueTest, ARepeatIsDrawnAtItsPauseWeightAndKeepsItsSlot) {
    start(60);
    showFramebuffer();
    publish(1, 20);
    queue->waitForWorkloadId(1);
    queue->barrier();

    // Changed without a lock, which works because the barrier has passed and nothing else is
    // queued. The previous write cursor is slot 0, where workload 1 was published.
    Lumara::Workload& last = queue->workloads()[queue->previousWriteCursor()];
    last.repeat = 1;
    last.pauseWeight = 0.25f;
    queue->repeatLastWorkload();
    // Id 1 was already processed before the repeat, so this wait can return at once and says
    // nothing about the repeat. The fourth noted frame does: the first three are the series of 20
    // at 60.
    queue->waitForWorkloadId(1);
    // Let the thread take the repeat before the barrier waits for it.
    while (notedFrames().size() < 4) std::this_thread::yield();
    queue->barrier();

    const std::vector<NotedFrame> noted = notedFrames();
    ASSERT_EQ(noted.size(), 4u);
    EXPECT_EQ(noted[3].slot, 0u);
    // A pause weight of 0.25 is the current weight, and the previous one is the rest, 1 - 0.25 =
    // 0.75.
    EXPECT_FLOAT_EQ(noted[3].previousWeight, 0.75f);
    EXPECT_FLOAT_EQ(noted[3].currentWeight, 0.25f);
    EXPECT_EQ(noted[3].interpolationTarget, -1);

    // The repeated slot was not released again: three more workloads fill the ring without
    // overtaking the release cursor.
    last.repeat = 0;
    for (uint64_t id = 2; id <= 4; ++id) publish(id, 20);
    queue->waitForWorkloadId(4);
    EXPECT_EQ(queue->processedWorkloadId(), 4u);
}

TEST_F(WorkloadQueueTest, TheProducerWaitsOnTheThirdUnreleasedWorkload) {
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    // Each frame waits at the same gate. A shared future stays ready once set, so later frames
    // pass it without stopping.
    duringFrame = [open](size_t) { open.wait(); };
    start();
    publish(1, 30); // taken by the thread, which holds it in its frame
    publish(2, 30);
    // Published from another thread because the call is expected to block, and the test's thread
    // is the one that opens the gate.
    auto third = std::async(std::launch::async, [this] { publish(3, 30); });
    // Only the timeout shows that the producer is held. Two workloads may be unreleased, the one
    // in its frame and one waiting.
    EXPECT_EQ(third.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    gate.set_value();
    // The third publish must be through before its id is waited for. Without a target rate each
    // workload is one frame, hence the three at the end.
    third.get();
    queue->waitForWorkloadId(3);
    EXPECT_EQ(notedFrames().size(), 3u);
}

TEST_F(WorkloadQueueTest, StoppingReleasesThreadsWaitingForWorkloads) {
    start();
    std::vector<std::thread> waiters;
    std::atomic<int> returned{0};
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([this, &returned] {
            // No workload 100 is ever published, so only stopping can end this wait; if it did
            // not, the joins below would hang.
            queue->waitForWorkloadId(100);
            ++returned;
        });
    }
    presentQueue.stop();
    // The waiters may or may not have started waiting; either way stopping the queue releases them.
    queue->stop();
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(returned, 3);
}

TEST_F(WorkloadQueueTest, TheIdleThreadDispatchesBetweenFrames) {
    // Layout and pipeline are locals of the test and are destroyed before the fixture's queue, so
    // the queue has to be stopped before the test returns.
    const std::unique_ptr<ferrin::RenderPipelineLayout> layout = device.createPipelineLayout({});
    ferrin::RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout.get();
    const std::unique_ptr<ferrin::RenderPipeline> pipeline = device.createComputePipeline(desc);
    start(0, pipeline.get(), layout.get());
    // The idle-work setting reaches the idle thread with the first workload's settings.
    publish(1, 30);

    // The idle thread records only while it holds the submission mutex, so the list is read under it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::string> names;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(queue->gpuSubmissionMutex());
            // The fixture's device is the recording one, so its command lists can be cast to the
            // type that lists what was recorded.
            names = static_cast<ferrin_recording::RecordingCommandList&>(*worker.commandList).commandNames();
        }
        // The three commands are recorded under one hold of the mutex, so a list that is not empty
        // is not a half-recorded one. If nothing comes within the deadline, names stays empty and
        // the comparison fails instead of the test hanging.
        if (!names.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"setPipeline", "setComputePipelineLayout", "dispatch"}));
    // Ends the idle thread's use of the local pipeline and layout, and comes before the journal is
    // checked for faults.
    queue->stop();
    EXPECT_TRUE(device.journal.faults().empty());
}

struct FrameParametersCase {
    const char* name;
    uint32_t nativeWidth, nativeHeight;
    uint32_t swapWidth, swapHeight, displayRate;
    std::function<void(UserConfiguration&)> configure;
    float scaleX, scaleY, nativeAspect, targetAspect, extendedFraction;
    uint32_t targetRate;
};

// The window scale is the window's height over the native height, rounded up: 720 / 240 = 3, and
// 1000 / 240 = 4.17 becomes 5. An image of 30 lines is scaled as if it had 60, 720 / 60 = 12, but
// keeps its real aspect of 320 / 30. A window without a size gives scale 1 instead of 0.
const std::vector<FrameParametersCase> frameParametersCases = {
    {"no native size counts as 240 lines of 4:3", 0, 0, 1280, 720, 0, [](UserConfiguration&) {}, 3, 3,
     4.0f / 3.0f, 4.0f / 3.0f, 0, 0},
    {"window integer scale rounds up", 320, 240, 1333, 1000, 0, [](UserConfiguration&) {}, 5, 5, 4.0f / 3.0f,
     4.0f / 3.0f, 0, 0},
    {"short images count as 60 lines", 320, 30, 640, 720, 0, [](UserConfiguration&) {}, 12, 12,
     320.0f / 30.0f, 320.0f / 30.0f, 0, 0},
    {"no swap chain is scale 1", 320, 240, 0, 0, 0, [](UserConfiguration&) {}, 1, 1, 4.0f / 3.0f, 4.0f / 3.0f,
     0, 0},
    {"manual resolution and original", 320, 240, 1280, 720, 0,
     [](UserConfiguration& c) {
         // The multiplier is used as it is, without rounding to a whole scale.
         c.resolution = UserConfiguration::Resolution::Manual;
         c.resolutionMultiplier = 2.5;
     },
     2.5f, 2.5f, 4.0f / 3.0f, 4.0f / 3.0f, 0, 0},
    {"expand widens to the window", 320, 240, 1280, 720, 0,
     [](UserConfiguration& c) {
         // Only the horizontal scale takes up the widening: (16 / 9) / (4 / 3) = 4 / 3, with the
         // vertical one left at 1. The extended aspect reaches the full width, so its fraction is
         // 1.
         c.resolution = UserConfiguration::Resolution::Original;
         c.aspectRatio = UserConfiguration::AspectRatio::Expand;
         c.extAspectRatio = UserConfiguration::AspectRatio::Expand;
     },
     4.0f / 3.0f, 1, 4.0f / 3.0f, 16.0f / 9.0f, 1, 0},
    {"manual extended aspect is a fraction of the widening", 320, 240, 1280, 720, 0,
     [](UserConfiguration& c) {
         // The target of 2 widens by 2 / (4 / 3) = 1.5. The extended aspect lies halfway between
         // native and target: (5/3 - 4/3) / (2 - 4/3) = 0.5.
         c.resolution = UserConfiguration::Resolution::Original;
         c.aspectRatio = UserConfiguration::AspectRatio::Manual;
         c.aspectTarget = 2.0;
         c.extAspectRatio = UserConfiguration::AspectRatio::Manual;
         c.extAspectTarget = 5.0 / 3.0;
     },
     1.5f, 1, 4.0f / 3.0f, 2.0f, 0.5f, 0},
    {"a manual rate is capped by the display", 320, 240, 1280, 720, 60,
     [](UserConfiguration& c) {
         // The lower of 144 and the display's 60 wins.
         c.refreshRate = UserConfiguration::RefreshRate::Manual;
         c.refreshRateTarget = 144;
     },
     3, 3, 4.0f / 3.0f, 4.0f / 3.0f, 0, 60},
    {"the display's rate", 320, 240, 1280, 720, 75,
     [](UserConfiguration& c) { c.refreshRate = UserConfiguration::RefreshRate::Display; }, 3, 3, 4.0f / 3.0f,
     4.0f / 3.0f, 0, 75},
};

TEST_F(WorkloadQueueTest, FrameParametersFollowTheSettings) {
    start();
    for (const FrameParametersCase& c : frameParametersCases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(shared.settingsMutex);
            // Starts each row from the defaults, so no setting carries over from the row before.
            shared.userConfiguration = UserConfiguration();
            c.configure(shared.userConfiguration);
            shared.swapChainWidth = c.swapWidth;
            shared.swapChainHeight = c.swapHeight;
            shared.displayRefreshRate = c.displayRate;
        }
        FrameParameters parameters;
        // Called on the test's own thread. No workload is published, so the workload thread is not
        // computing parameters at the same time. The settings lock above is released first, as the
        // call works on the same shared settings.
        queue->computeFrameParams(c.nativeWidth, c.nativeHeight, parameters);
        EXPECT_NEAR(parameters.resolutionScale[0], c.scaleX, 1e-5);
        EXPECT_NEAR(parameters.resolutionScale[1], c.scaleY, 1e-5);
        EXPECT_NEAR(parameters.nativeAspectRatio, c.nativeAspect, 1e-6);
        EXPECT_NEAR(parameters.targetAspectRatio, c.targetAspect, 1e-6);
        EXPECT_NEAR(parameters.extendedAspectFraction, c.extendedFraction, 1e-6);
        EXPECT_EQ(parameters.targetRefreshRate, c.targetRate);
        std::lock_guard lock(shared.settingsMutex);
        // The results are also written to the shared resources, where other threads find them, and
        // must match what the caller got.
        EXPECT_EQ(shared.targetRefreshRate, c.targetRate);
        EXPECT_EQ(shared.resolutionScale[1], parameters.resolutionScale[1]);
    }
}

TEST_F(WorkloadQueueTest, InvalidTargetsAreDroppedOnceThePresentedSeriesCaughtUp) {
    start();
    {
        std::lock_guard lock(shared.settingsMutex);
        // Set after start, which clears this flag.
        shared.targetsInvalid = true;
        shared.swapChainSizeChanged = true;
    }
    {
        std::lock_guard lock(shared.targetsMutex);
        shared.interpolationTargetCount = 3;
        shared.interpolationTargets.push_back(std::make_unique<Lumara::RenderTarget>(
            0, Lumara::RenderTarget::Color, ferrin::RenderMultisampling{}, false));
    }
    // Asking for a key creates its target, so the manager now owns exactly one.
    shared.renderTargetManager.get(Lumara::RenderTargetKey(0x100, 320, 2, Lumara::RenderTargetKey::Color));
    bool released = false;
    // Seeing one owned target proves the hook runs before the manager lets go of it; afterwards
    // the count would be 0.
    queue->setTargetRelease([&] { released = shared.renderTargetManager.ownedCount() == 1; });
    FrameParameters parameters;
    // No series has been rendered, so there is nothing the present side still has to show and the
    // call does not wait.
    queue->computeFrameParams(320, 240, parameters);
    // Takes both mutexes together, which cannot deadlock whatever order another thread locks them
    // in.
    std::scoped_lock lock(shared.settingsMutex, shared.targetsMutex);
    EXPECT_FALSE(shared.targetsInvalid);
    EXPECT_FALSE(shared.swapChainSizeChanged);
    EXPECT_EQ(shared.interpolationTargetCount, 0u);
    EXPECT_TRUE(released) << "what refers to the targets goes before them";
    EXPECT_EQ(shared.renderTargetManager.ownedCount(), 0u);
    EXPECT_TRUE(shared.interpolationTargets.empty());
}

// Producer, workload thread (a renderer that sleeps) and a present side that shows every rendered
// frame of both series, with interpolation on; run under ThreadSanitizer.
TEST_F(WorkloadQueueTest, ProducerWorkloadThreadAndPresentSideRunTogether) {
    duringFrame = [](size_t) { std::this_thread::sleep_for(std::chrono::microseconds(300)); };
    start(60);
    showFramebuffer();
    std::atomic<bool> done{false};
    std::atomic<uint64_t> lastPresent{0};
    std::thread presentSide([&] {
        while (!done) {
            {
                std::lock_guard lock(shared.seriesMutex);
                for (Lumara::FrameSeries& series : shared.frameSeries) {
                    // Moves up one frame at a time and never past what was rendered, for both
                    // series.
                    if (series.presented < series.rendered) ++series.presented;
                }
            }
            // Wakes a workload thread that waits for the presented count to catch up.
            shared.seriesCondition.notify_all();
            presentQueue.setProcessedPresentId(lastPresent);
            (void)shared.gameRefreshRate.load();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    constexpr uint64_t workloads = 40;
    for (uint64_t id = 1; id <= workloads; ++id) {
        // Stored before publishing, since publish may block and the present side can then already
        // report this id.
        lastPresent = id;
        // Mixes series of two frames, at 30, with series of three, at 20, so the length changes
        // along the way.
        publish(id, id % 5 == 0 ? 30 : 20, id);
    }
    queue->waitForWorkloadId(workloads);
    queue->barrier();
    // The present side must keep running until the barrier has passed, because the workload thread
    // may be waiting for its progress.
    done = true;
    presentSide.join();

    const std::vector<NotedFrame> noted = notedFrames();
    // A waiting workload cuts the series before it short, so the exact number depends on timing;
    // one frame per workload is the least there can be.
    EXPECT_GE(noted.size(), workloads);
    EXPECT_EQ(noted.back().workloadId, workloads);
}

} // namespace workload_queue_test
