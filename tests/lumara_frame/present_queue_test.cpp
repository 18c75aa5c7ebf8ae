// The present ring and the "Lumara Present" thread on the recording device: publishing without a
// thread, the producer's wait on the fourth unreleased present, skipping an overtaken present, black
// frames for invisible registers, capture intervals with a test callback, pacing with an injected
// clock and sleep, the frames of an interpolated series (and an abandoned one), the last image shown
// again for the menus at the display rate, and shutdown with waiters. Gated by workload ids and hook
// calls, never by time; run under ThreadSanitizer too.
#include "lumara/frame/present_queue.h"

#include "lumara/frame/render_hooks.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/workload_queue.h"
#include "lumara/shaders/shader_library.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace present_queue_test {

using Lumara::PresentQueue;
using Lumara::RenderTargetKey;

constexpr uint32_t shownAddress = 0x100000;

Lumara::VI visibleRegisters() {
    Lumara::VI vi;
    vi.status = 2;
    vi.origin = shownAddress + 640; // one 16-bit line past the framebuffer
    vi.width = 320;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

class PresentQueueTest : public testing::Test {
protected:
    PresentQueueTest() {
        interface_.capabilities.shaderFormat = ferrin::RenderShaderFormat::SPIRV;
        device_ = interface_.createDevice("");
        device().windowWidth = 100;
        device().windowHeight = 60;
        library_.setupCommonShaders(interface_, *device_);
        worker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Present Graphics",
                                                         ferrin::RenderCommandListType::DIRECT);
        ferrin::RenderSwapChainDesc desc;
        desc.textureCount = 3;
        desc.format = ferrin::RenderFormat::B8G8R8A8_UNORM;
        swapChain_ = worker_->commandQueue->createSwapChain(desc);
        std::lock_guard lock(shared_.settingsMutex);
        shared_.userConfiguration.filtering = Lumara::UserConfiguration::Filtering::Nearest;
    }

    ~PresentQueueTest() override {
        queue_.reset();
        workloads_.stop();
        EXPECT_EQ(device().journal.faults(), std::vector<std::string>{}) << "misuses of the render interface";
    }

    ferrin_recording::RecordingDevice& device() { return static_cast<ferrin_recording::RecordingDevice&>(*device_); }
    ferrin_recording::RecordingSwapChain& swapChain() {
        return static_cast<ferrin_recording::RecordingSwapChain&>(*swapChain_);
    }

    // `fakeClock` false keeps the clock the queue has: the steady one, or one the test set.
    void start(bool fakeClock = true) {
        if (fakeClock) queue_->setClock([this] { return clock_.fetch_add(1'000'000) + 1'000'000; });
        queue_->setSleepUntil([this](int64_t deadline) {
            std::lock_guard lock(sleepsMutex_);
            sleeps_.push_back(deadline);
        });
        PresentQueue::Context context;
        context.device = device_.get();
        context.swapChain = swapChain_.get();
        context.worker = worker_.get();
        context.workloadQueue = &workloads_;
        context.sharedResources = &shared_;
        context.shaderLibrary = &library_;
        context.graphicsAPI = 1;
        queue_->setup(context);
    }

    // What the screen update does: fill the write slot and publish it.
    void publish(uint64_t id, uint64_t workloadId, const Lumara::VI& vi = Lumara::VI()) {
        Lumara::Present& present = queue_->writeSlot();
        present.vi = vi;
        present.id = id;
        present.workloadId = workloadId;
        present.repeat = 0;
        queue_->advanceWriteCursor();
    }

    // Publishes and waits until the thread is done with it.
    void show(uint64_t id, const Lumara::VI& vi = Lumara::VI()) {
        publish(id, 0, vi);
        queue_->waitForPresentId(id);
        queue_->barrier();
    }

    // A rendered framebuffer at the shown address with a render target.
    Lumara::RenderTarget* renderedFramebuffer() {
        shared_.framebufferManager.get(shownAddress, 2, 320, 240);
        Lumara::RenderTarget* target =
            shared_.renderTargetManager.get(RenderTargetKey(shownAddress, 320, 2, RenderTargetKey::Color));
        worker_->commandList->begin();
        target->resize(worker_.get(), 320, 240);
        worker_->commandList->end();
        return target;
    }

    std::vector<std::string> lastWindowFrame() {
        return static_cast<ferrin_recording::RecordingCommandList&>(*worker_->commandList).commandNames();
    }

    ferrin_recording::RecordingInterface interface_;
    std::unique_ptr<ferrin::RenderDevice> device_;
    Lumara::ShaderLibrary library_{false, false};
    std::unique_ptr<Lumara::RenderWorker> worker_;
    std::unique_ptr<ferrin::RenderSwapChain> swapChain_;
    Lumara::SharedFrameResources shared_;
    Lumara::WorkloadQueue workloads_; // never set up: the test hands out workload ids itself
    std::unique_ptr<PresentQueue> queue_ = std::make_unique<PresentQueue>();
    std::atomic<int64_t> clock_{0};
    std::mutex sleepsMutex_;
    std::vector<int64_t> sleeps_;
};

TEST_F(PresentQueueTest, WithoutAThreadPublishingNeverWaits) {
    for (uint64_t id = 1; id <= 9; ++id) publish(id, 0);
    EXPECT_EQ(queue_->publishedCount(), 9u);
    EXPECT_EQ(queue_->previousWriteCursor(), 0u); // nine slots on: the ninth went into slot 0
}

TEST_F(PresentQueueTest, TheProducerWaitsOnTheFourthUnreleasedPresent) {
    start();
    publish(1, 1); // taken by the thread, which waits for workload 1
    publish(2, 1);
    publish(3, 1);
    auto fourth = std::async(std::launch::async, [this] { publish(4, 1); });
    EXPECT_EQ(fourth.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    workloads_.setProcessedWorkloadId(1);
    fourth.get();
    queue_->waitForPresentId(4);
    EXPECT_EQ(queue_->presentedId(), 4u);
}

// The menus' draw hook holds the thread inside its first window frame until the test lets it go.
std::promise<void>* firstFrameEntered = nullptr;
std::shared_future<void>* firstFrameGate = nullptr;

void holdFirstFrame(ferrin::RenderCommandList*, ferrin::RenderFramebuffer*) {
    if (firstFrameEntered == nullptr) return;
    std::exchange(firstFrameEntered, nullptr)->set_value();
    firstFrameGate->wait();
}

TEST_F(PresentQueueTest, AnOvertakenPresentIsSkippedButItsIdPublished) {
    std::promise<void> entered;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    firstFrameEntered = &entered;
    firstFrameGate = &open;
    Lumara::setRenderHooks(nullptr, &holdFirstFrame, nullptr);
    start();
    publish(1, 0);
    entered.get_future().wait(); // present 1 is being drawn
    publish(2, 0);
    publish(3, 0);
    gate.set_value();
    queue_->waitForPresentId(3);
    queue_->barrier();
    Lumara::setRenderHooks(nullptr, nullptr, nullptr);
    // 1 and 3 are drawn; 2 was overtaken by 3 before it was taken.
    EXPECT_EQ(swapChain().presented.size(), 2u);
    EXPECT_EQ(queue_->framesPresented, 2u);
    std::lock_guard lock(shared_.seriesMutex);
    EXPECT_EQ(shared_.frameSeries[shared_.currentSeries].presented, shared_.frameSeries[shared_.currentSeries].total);
}

TEST_F(PresentQueueTest, InvisibleRegistersGiveOpaqueBlackAndStillAdvance) {
    renderedFramebuffer();
    start();
    Lumara::VI blank = visibleRegisters();
    blank.status = 0;
    show(1, blank);
    EXPECT_EQ(queue_->presentedId(), 1u);
    std::vector<std::string> names = lastWindowFrame();
    EXPECT_NE(std::find(names.begin(), names.end(), "clearColor"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "drawInstanced"), names.end());

    show(2, visibleRegisters());
    names = lastWindowFrame();
    EXPECT_NE(std::find(names.begin(), names.end(), "drawInstanced"), names.end()) << "the target is drawn";
    EXPECT_EQ(swapChain().presented.size(), 2u);
}

TEST_F(PresentQueueTest, CapturesFollowTheIntervalAtTheSwapChainsSize) {
    renderedFramebuffer();
    std::mutex capturesMutex;
    std::vector<PresentQueue::Capture> captures;
    queue_->setCaptureCallback([&](const PresentQueue::Capture& capture) {
        EXPECT_NE(capture.pixels, nullptr);
        std::lock_guard lock(capturesMutex);
        captures.push_back(capture);
    });
    queue_->captureInterval = 3;
    start();
    for (uint64_t id = 1; id <= 8; ++id) show(id, visibleRegisters());
    // One without an image counts but captures nothing.
    Lumara::VI blank = visibleRegisters();
    blank.status = 0;
    show(9, blank);

    std::lock_guard lock(capturesMutex);
    ASSERT_EQ(captures.size(), 3u);
    const uint64_t counts[] = {0, 3, 6};
    for (size_t i = 0; i < captures.size(); ++i) {
        const PresentQueue::Capture& capture = captures[i];
        EXPECT_EQ(capture.presentCount, counts[i]);
        EXPECT_EQ(capture.width, 100u);
        EXPECT_EQ(capture.height, 60u);
        EXPECT_EQ(capture.rowPitch, 512u); // 400 bytes rounded up to 256
        EXPECT_TRUE(capture.presentedToWindow);
        EXPECT_EQ(capture.framebufferAddress, shownAddress);
        EXPECT_EQ(capture.videoWidth, 320u);
        EXPECT_EQ(capture.videoHeight, 240u);
        EXPECT_EQ(capture.videoPixelSize, 2u);
    }
    EXPECT_EQ(queue_->capturesTaken, 3u);
    EXPECT_EQ(queue_->captureCounter, 9u);
}

TEST_F(PresentQueueTest, CaptureOnceTakesTheNextImageAtItsOwnSize) {
    renderedFramebuffer();
    std::promise<std::pair<uint32_t, uint32_t>> taken;
    queue_->setCaptureCallback([&](const PresentQueue::Capture& capture) {
        taken.set_value({capture.width, capture.rowPitch});
    });
    queue_->captureWidth = 65;
    queue_->captureHeight = 2;
    queue_->captureOnce = true;
    queue_->presentToWindow = false;
    start();
    show(1, visibleRegisters());
    show(2, visibleRegisters()); // not captured again: the promise would throw
    EXPECT_EQ(taken.get_future().get(), (std::pair<uint32_t, uint32_t>{65, 512}));
    EXPECT_FALSE(queue_->captureOnce);
    EXPECT_TRUE(swapChain().presented.empty()) << "nothing goes to the window";
}

TEST_F(PresentQueueTest, PacingSleepsOnlyWhileInterpolating) {
    {
        std::lock_guard lock(shared_.settingsMutex);
        shared_.targetRefreshRate = 120;
    }
    shared_.gameRefreshRate = 30;
    start();
    for (uint64_t id = 1; id <= 3; ++id) show(id);
    shared_.gameRefreshRate = 120; // the game keeps up: the swap chain paces
    show(4);
    std::lock_guard lock(sleepsMutex_);
    // The clock reads 1 ms, 2 ms, ... at each present; the next one waits a 120 Hz period from there.
    EXPECT_EQ(sleeps_, (std::vector<int64_t>{1'000'000 + 8'333'333, 2'000'000 + 8'333'333}));
}

class PresentSeriesTest : public PresentQueueTest {
protected:
    void SetUp() override {
        renderedFramebuffer();
        shared_.displayableAddresses = {shownAddress};
        for (int i = 0; i < 3; ++i) {
            ferrin::RenderMultisampling single;
            single.sampleCount = 1;
            auto target = std::make_unique<Lumara::RenderTarget>(shownAddress, Lumara::RenderTarget::Color,
                                                                 single, false);
            worker_->commandList->begin();
            target->resize(worker_.get(), 320, 240);
            worker_->commandList->end();
            shared_.interpolationTargets.push_back(std::move(target));
        }
        shared_.frameSeries[0] = {0, 0, 4, false};
        start();
    }

    // The workload thread's part: one more interpolated frame is ready.
    void render(bool abandon = false) {
        {
            std::lock_guard lock(shared_.seriesMutex);
            shared_.frameSeries[0].rendered += 1;
            shared_.frameSeries[0].abandon = abandon;
        }
        shared_.seriesCondition.notify_all();
    }

    uint32_t presentedOfSeries() {
        std::lock_guard lock(shared_.seriesMutex);
        return shared_.frameSeries[0].presented;
    }
};

TEST_F(PresentSeriesTest, EveryFrameOfASeriesWaitsForItsTarget) {
    publish(1, 0, visibleRegisters());
    queue_->waitForPresentId(1); // the first frame shows the framebuffer's own target
    for (int k = 0; k < 3; ++k) render();
    queue_->barrier();
    EXPECT_EQ(presentedOfSeries(), 3u);
    EXPECT_EQ(swapChain().presented.size(), 4u);
    EXPECT_TRUE(shared_.framebufferManager.find(shownAddress)->displayed);
}

TEST_F(PresentSeriesTest, AnAbandonedSeriesEndsWithTheFramesItHas) {
    publish(1, 0, visibleRegisters());
    render();
    render(true); // two of three extra frames, then no more
    queue_->waitForPresentId(1);
    queue_->barrier();
    EXPECT_EQ(presentedOfSeries(), 4u) << "the series counts as shown";
    EXPECT_EQ(swapChain().presented.size(), 3u);
}

TEST_F(PresentQueueTest, SkipBufferingShowsARecentlyShownFramebufferOfTheSameMode) {
    constexpr uint32_t otherAddress = 0x200000;
    Lumara::VI other = visibleRegisters();
    other.origin = otherAddress + 640;
    const struct {
        Lumara::EnhancementConfiguration::PresentationMode mode;
        bool otherShown;
    } cases[] = {{Lumara::EnhancementConfiguration::PresentationMode::SkipBuffering, true},
                 {Lumara::EnhancementConfiguration::PresentationMode::Console, false}};
    renderedFramebuffer();
    shared_.framebufferManager.get(otherAddress, 2, 320, 240);
    start();
    uint64_t id = 0;
    for (const auto& c : cases) {
        {
            std::lock_guard lock(shared_.settingsMutex);
            shared_.enhancementConfiguration.presentationMode = c.mode;
        }
        {
            std::lock_guard lock(shared_.targetsMutex);
            shared_.displayableAddresses.clear();
        }
        show(++id, other);                   // enters the history
        show(++id, visibleRegisters());      // and the shown one after it
        {
            std::lock_guard lock(shared_.targetsMutex);
            shared_.displayableAddresses = {otherAddress, shownAddress}; // the last workload drew both
        }
        show(++id, visibleRegisters());
        EXPECT_EQ(shared_.framebufferManager.find(otherAddress)->displayed.load(), c.otherShown) << int(c.mode);
        EXPECT_EQ(shared_.framebufferManager.find(shownAddress)->displayed.load(), !c.otherShown) << int(c.mode);
    }
}

TEST_F(PresentQueueTest, DisplayTimingSetsTheDisplayRateFromTheSwapChain) {
    device().capabilities.displayTiming = true;
    device().capabilities.presentWait = true;
    start();
    show(1);
    std::lock_guard lock(shared_.settingsMutex);
    EXPECT_EQ(shared_.displayRefreshRate, 60u) << "the recording swap chain's rate, with no window to bound it";
}

TEST_F(PresentQueueTest, ARepeatIsShownAgainButNeverReleased) {
    start();
    Lumara::FramebufferOperation write;
    write.kind = Lumara::FramebufferOperation::WriteChanges;
    queue_->writeSlot().framebufferOperations = {write};
    show(1);
    Lumara::Present& last = queue_->slot(queue_->previousWriteCursor());
    EXPECT_TRUE(last.framebufferOperations.empty()) << "a presented slot's operations are done with";

    // The paused debugger shows the last present again.
    last.id = 2;
    last.repeat = 1;
    last.framebufferOperations = {write};
    queue_->repeatLastPresent();
    queue_->waitForPresentId(2);
    queue_->barrier();
    EXPECT_EQ(last.framebufferOperations.size(), 1u) << "a repeat keeps its slot as it was";
    EXPECT_EQ(swapChain().presented.size(), 2u);

    // The ring goes on from where it was.
    for (uint64_t id = 3; id <= 6; ++id) show(id);
    EXPECT_EQ(swapChain().presented.size(), 6u);
    EXPECT_EQ(queue_->presentedId(), 6u);
}

// Counts the menus' draws, so that a test can wait for the next ones.
std::mutex menuDrawsMutex;
std::condition_variable menuDrawn;
uint64_t menuDraws = 0;

void countMenuDraw(ferrin::RenderCommandList*, ferrin::RenderFramebuffer*) {
    {
        std::lock_guard lock(menuDrawsMutex);
        ++menuDraws;
    }
    menuDrawn.notify_all();
}

uint64_t menuDrawCount() {
    std::lock_guard lock(menuDrawsMutex);
    return menuDraws;
}

void waitForMenuDraws(uint64_t count) {
    std::unique_lock lock(menuDrawsMutex);
    menuDrawn.wait(lock, [count] { return menuDraws >= count; });
}

class UIPresentTest : public PresentQueueTest {
protected:
    void SetUp() override {
        {
            std::lock_guard lock(menuDrawsMutex);
            menuDraws = 0;
        }
        Lumara::setRenderHooks(nullptr, &countMenuDraw, nullptr);
        std::lock_guard lock(shared_.settingsMutex);
        shared_.displayRefreshRate = 60;
    }
    void TearDown() override {
        queue_->stop();
        Lumara::setRenderHooks(nullptr, nullptr, nullptr);
    }

    std::atomic<int64_t> heldClock_{1'000'000'000};

    bool drawsTheTarget() {
        const std::vector<std::string> names = lastWindowFrame();
        return std::find(names.begin(), names.end(), "drawInstanced") != names.end();
    }
};

TEST_F(UIPresentTest, TheLastImageIsShownAgainWhileTheFlagIsSet) {
    renderedFramebuffer();
    queue_->setUIPresent(true);
    start(false);
    // Before the game's first present: black frames with the menus over them.
    waitForMenuDraws(2);
    queue_->barrier();
    EXPECT_FALSE(drawsTheTarget());
    EXPECT_EQ(queue_->presentedId(), 0u);

    show(1, visibleRegisters());
    const uint64_t shown = menuDrawCount();
    const uint64_t counted = queue_->captureCounter.load();
    waitForMenuDraws(shown + 3);
    queue_->setUIPresent(false);
    queue_->barrier();
    EXPECT_TRUE(drawsTheTarget()) << "the repeats show the game's last image";
    EXPECT_EQ(queue_->presentedId(), 1u);
    EXPECT_EQ(queue_->captureCounter.load(), counted) << "a repeat is no frame of the game";
    EXPECT_GE(queue_->framesPresented.load(), shown + 3);
    {
        std::lock_guard lock(shared_.seriesMutex);
        EXPECT_EQ(shared_.frameSeries[shared_.currentSeries].presented,
                  shared_.frameSeries[shared_.currentSeries].total);
    }

    // Cleared: only the game's presents draw. Six display periods give a repeat every chance to show.
    const uint64_t cleared = menuDrawCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    show(2, visibleRegisters());
    EXPECT_EQ(menuDrawCount(), cleared + 1);
    EXPECT_EQ(swapChain().presented.size(), queue_->framesPresented.load());
}

// On a clock that stands still no display period passes, so no repeat follows the first; one period
// later exactly one does.
TEST_F(UIPresentTest, RepeatsWaitForTheDisplayPeriodOnTheQueuesClock) {
    queue_->setClock([this] { return heldClock_.load(); });
    queue_->setUIPresent(true);
    start(false);
    waitForMenuDraws(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(menuDrawCount(), 1u) << "a repeat came before the display period passed";

    heldClock_ += 1'000'000'000 / 60;
    waitForMenuDraws(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(menuDrawCount(), 2u);
}

TEST_F(PresentQueueTest, StoppingReleasesWaitersForPresentIds) {
    start();
    std::vector<std::thread> waiters;
    std::atomic<int> returned{0};
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([this, &returned] {
            queue_->waitForPresentId(100);
            ++returned;
        });
    }
    queue_->stop();
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(returned, 3);
}

} // namespace present_queue_test
