// The four-slot ring that carries one present per video-interface update from the screen update to
// the "Lumara Present" thread, and that thread: it waits for the workload that draws the shown image,
// finds the render target of the framebuffer the console shows, draws it and every interpolated frame
// of its series through the video-output pass onto the window's swap chain (with the menus' draw hook
// and the inspector on top), paces presents to the target rate while frames are interpolated, and
// reads presented frames back for the host's capture callback when asked. While the UI-present flag is
// set (the menu or the first-run hint is up) the thread also shows the last present again once a
// display period passes without a new one, so that the menus' draw hook keeps drawing.
//
// Up to three published presents wait unreleased (the release cursor starts at the read cursor); a
// present overtaken by a newer one is skipped, its id still published. Until setup starts the thread,
// a published slot counts as read and released at once, so the renderer state runs without a thread.
//
// An image that no tracked framebuffer covers is drawn from the present's RDRAM copy; the CPU's writes
// into a shown framebuffer reach its target through the present's framebuffer operations, whose
// scratch textures the screen update uploads into this queue's operations pool.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_command_list.h"
#include "ferrin/render_device.h"
#include "ferrin/render_framebuffer.h"
#include "ferrin/render_swap_chain.h"
#include "ferrin/render_sync.h"
#include "ferrin/render_texture.h"
#include "lumara/app/profiling_timer.h"
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/present.h"
#include "lumara/frame/processed_id.h"
#include "lumara/frame/scratch_texture_pool.h"
#include "lumara/frame/vi_history.h"
#include "lumara/frame/vi_output_pass.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Lumara {

class ApplicationWindow;
class RenderTarget;
class RenderWorker;
class ShaderLibrary;
class WorkloadQueue;
struct SharedFrameResources;

class PresentQueue {
public:
    static constexpr uint32_t SlotCount = 4;
    // Bit of statusFlags: the present thread reads presents itself, so presenting early is off.
    static constexpr uint32_t readingStatusBit = 1;

    // What the renderer application hands to setup; the queue owns none of it.
    struct Context {
        ApplicationWindow* window = nullptr; // refresh-rate detection; none in tests
        ferrin::RenderDevice* device = nullptr;
        ferrin::RenderSwapChain* swapChain = nullptr;
        RenderWorker* worker = nullptr; // "Present Graphics"
        WorkloadQueue* workloadQueue = nullptr;
        SharedFrameResources* sharedResources = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
        uint32_t graphicsAPI = 4; // 0 Direct3D 12, 1 Vulkan; 4 until setup
    };

    // A presented frame read back, handed to the capture callback on the present thread.
    struct Capture {
        const uint8_t* pixels = nullptr; // B8G8R8A8 rows, valid only during the call
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t rowPitch = 0;        // bytes, a multiple of 256
        uint64_t presentCount = 0;    // the capture-interval counter before this frame
        bool presentedToWindow = false;
        uint32_t framebufferAddress = 0; // of the present's registers
        uint32_t videoWidth = 0;
        uint32_t videoHeight = 0;
        uint8_t videoPixelSize = 0;
    };
    using CaptureCallback = std::function<void(const Capture&)>;

    // Draws the developer tools' inspector over each window frame.
    class Inspector {
    public:
        virtual ~Inspector() = default;
        virtual void draw(ferrin::RenderCommandList* commandList) = 0;
    };

    // Steady time in nanoseconds, and the wait until such a time, for the pacing.
    using Clock = std::function<int64_t()>;
    using SleepUntil = std::function<void(int64_t)>;

    PresentQueue();
    // stop(), then releases the GPU objects.
    ~PresentQueue();

    PresentQueue(const PresentQueue&) = delete;
    PresentQueue& operator=(const PresentQueue&) = delete;

    // Before setup.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setSleepUntil(SleepUntil sleepUntil) { sleepUntil_ = std::move(sleepUntil); }

    // Cursors back to their start, presented id 0.
    void reset();
    // Copies the context and starts the thread; a thread that cannot start raises std::system_error.
    void setup(const Context& context);
    // Stops the thread and wakes every waiter for present ids for good. A present still waiting for
    // its workload holds this until that workload is rendered or the workload queue stops.
    void stop();

    // The producer's slot.
    Present& writeSlot() { return presents_[writeCursor()]; }
    uint32_t writeCursor();
    // The slot published last: the write cursor less one, 3 when it is 0.
    uint32_t previousWriteCursor();
    // Publishes the write slot; waits while three published slots are unreleased.
    void advanceWriteCursor();
    // Hands the last present to the thread again (the paused debugger).
    void repeatLastPresent();
    // Returns once no slot is being presented.
    void barrier();
    // Held, no slot is presented: the screen update uploads into the operations pool under it.
    std::unique_lock<std::mutex> lockPresenting() { return std::unique_lock(presentMutex_); }
    // Where the scratch textures of the presents' framebuffer operations live; only under
    // lockPresenting() or on the present thread.
    ScratchTexturePool& operationsPool() { return operationsPool_; }
    // Returns once the present with the id was shown or skipped, or the queue stopped.
    void waitForPresentId(uint64_t id) { presentedId_.wait(id); }
    bool waitForPresentIdUntil(uint64_t id, std::chrono::steady_clock::time_point deadline) {
        return presentedId_.waitUntil(id, deadline);
    }
    void setProcessedPresentId(uint64_t id) { presentedId_.set(id); }
    uint64_t presentedId() { return presentedId_.get(); }
    uint64_t publishedCount() const { return published_.load(); }
    Present& slot(uint32_t index) { return presents_[index % SlotCount]; }

    // The screen update's word on whether the menus are on screen; setting it wakes the thread.
    void setUIPresent(bool on);
    bool uiPresent() const { return uiPresent_.load(); }

    // Replaces the host's callback; an empty one ends captures with readback.
    void setCaptureCallback(CaptureCallback callback);
    // Owned from now on; null removes it.
    void setInspector(std::unique_ptr<Inspector> inspector);
    // The inspector lock: whoever opens, closes, feeds or builds a frame of the inspector holds it,
    // and the present thread holds it around the inspector's draw.
    std::unique_lock<std::recursive_mutex> lockInspector() { return std::unique_lock(inspectorMutex_); }
    // Under lockInspector(); null while the inspector is closed.
    Inspector* inspector() const { return inspector_.get(); }

    // Capture settings, written by the host at any time.
    std::atomic<int32_t> captureInterval{0}; // every N-th presented frame; 0 off
    std::atomic<bool> captureOnce{false};
    std::atomic<uint32_t> captureWidth{0}; // 0: the swap chain's
    std::atomic<uint32_t> captureHeight{0};
    std::atomic<bool> presentToWindow{true};
    std::atomic<bool> drawMenusIntoCaptures{false};
    // The developer's F3 view: the shown image is taken from guest memory even where a framebuffer's
    // target covers it.
    std::atomic<bool> showGuestMemory{false};
    // Counters.
    std::atomic<uint64_t> captureCounter{0}; // frames that had a chance to be captured
    std::atomic<uint64_t> framesPresented{0};
    std::atomic<uint64_t> capturesTaken{0};

    std::atomic<uint32_t> statusFlags{0};
    ProfilingTimer presentProfiler{120}; // "Present"; the present thread's

private:
    // The image one frame shows, as the video-output pass reads it.
    struct Source {
        ferrin::RenderTexture* texture = nullptr;
        uint32_t width = 0;
        uint32_t height = 0;
        float resolutionScale[2] = {1.0f, 1.0f};
        uint32_t downsample = 1;
    };

    // What present reads of the shared settings once per slot.
    struct Settings {
        float resolutionScale[2] = {1.0f, 1.0f};
        bool skipBuffering = false;
        bool removeBlackBorders = false;
        uint32_t filtering = 0;
        uint32_t gameRefreshRate = 0;
        uint32_t targetRefreshRate = 0;
    };

    enum class Take { Stopped, Slot, Again };

    void threadLoop();
    // Takes the next published slot. While the UI-present flag is set and none is published by
    // `againAt` (clock time), answers Again: the last present is to be shown once more.
    Take takeSlot(uint32_t& slot, bool& moreQueued, int64_t againAt);
    // One display period after the last window frame or repeat for the UI.
    int64_t nextAgainTime();
    // Resizes the swap chain when it asks, and keeps the display rate known.
    void keepSwapChain(bool& swapChainGood);
    void createSemaphores();
    // Drains the worker, resizes the swap chain and records the new size in the shared resources.
    void resizeSwapChain(bool& swapChainGood);
    void detectRefreshRate();
    // `again`: the last present shown once more for the UI, which counts as no new frame of the game
    // (no series, capture or id is touched).
    void present(Present& present, bool again, bool& swapChainGood);
    // Copies what a shown slot showed into lastShown_.
    void keepShown(const Present& present);
    Settings readSettings();
    // Draws the CPU's writes that the present carries into the shown framebuffer's target.
    void performOperations(Present& present, const Settings& settings);
    // The target of the queue's own framebuffer filled from the present's RDRAM copy of an image that
    // no tracked framebuffer covers; null without a copy. Under the shared present mutex.
    RenderTarget* uploadUncoveredImage(const Present& present);
    // The render target of the framebuffer the slot shows (null for none), and the number of frames
    // of its series; `sharedLock` stays locked when the first frame must be drawn under it.
    RenderTarget* chooseImage(const Present& present, const Settings& settings, uint32_t& frames,
                              uint32_t seriesIndex, std::unique_lock<std::mutex>& sharedLock);
    // Resolves or downsamples the image on the worker's open list and moves it to shader-read.
    Source prepareSource(RenderTarget* image);
    void drawVideo(const Source& source, const Present& present, const Settings& settings, uint32_t targetWidth,
                   uint32_t targetHeight);
    // Clears the swap-chain image to black where the video pass will not draw (all of it without a
    // source).
    void clearAroundVideo(ferrin::RenderCommandList& list, const Source* source, const Present& present,
                          const Settings& settings);
    // Draws one frame into the next swap-chain texture; false when nothing was drawn.
    bool drawToWindow(RenderTarget* image, const Present& present, const Settings& settings, uint32_t& textureIndex,
                      bool& swapChainGood);
    void pace(const Settings& settings);
    void capture(RenderTarget* image, const Present& present, const Settings& settings, uint64_t presentCount,
                 bool presentedToWindow, bool withCallback, bool withMenus);
    // Marks the present's series as fully shown.
    void skipPendingFrames(const Present& present);
    // Presents go in order: once one for a workload is taken, the series of older workloads that no
    // present showed whole never will be, and the workload thread must not wait for their targets.
    void finishOlderSeries(const Present& present);
    // The frame series of the present's workload. The workload thread starts the next present's
    // series as soon as the first frame of this one is out, so the current series need not be it;
    // the current one when neither holds that workload any more.
    uint32_t seriesOf(const Present& present);
    void releaseSlot();
    void executeOnWorker();
    int64_t now() const { return clock_(); }

    Context context_;
    std::array<Present, SlotCount> presents_;
    uint32_t readCursor_ = 0;
    uint32_t writeCursor_ = 0;
    uint32_t releaseCursor_ = 0;
    std::mutex queueMutex_;
    std::condition_variable queueCondition_;   // a present was published, or the queue stopped
    std::condition_variable releaseCondition_; // a slot was released, or the queue stopped
    std::atomic<uint64_t> published_{0};
    std::atomic<bool> uiPresent_{false}; // changed under queueMutex_

    ProcessedId presentedId_;
    std::mutex presentMutex_; // held while one slot is presented
    std::atomic<bool> running_{false};
    bool started_ = false; // under queueMutex_
    std::thread thread_;

    std::recursive_mutex inspectorMutex_;
    std::unique_ptr<Inspector> inspector_;
    std::mutex operationsMutex_; // the slots' framebuffer operations
    std::mutex captureMutex_;    // the callback
    CaptureCallback captureCallback_;

    // The present thread's.
    std::vector<std::unique_ptr<ferrin::RenderFramebuffer>> swapChainFramebuffers_;
    std::unique_ptr<ferrin::RenderCommandSemaphore> acquireSemaphore_;
    std::vector<std::unique_ptr<ferrin::RenderCommandSemaphore>> presentSemaphores_;
    VIOutputPass outputPass_;
    VIHistory history_;
    bool presentWaitSupported_ = false;
    bool displayTiming_ = false;
    uint32_t lastSwapChainRate_ = 0xFFFFFFFF;
    int64_t lastPresentTime_ = 0; // 0: none yet
    int64_t lastAgainTime_ = 0;   // of the last repeat for the UI; 0: none yet
    // The last shown present, without its operations: slots go back to the producer once shown.
    Present lastShown_;
    Framebuffer ownFramebuffer_;        // stands for an image no tracked framebuffer covers
    ScratchTexturePool ramUploadPool_;  // that image's uploads
    ScratchTexturePool operationsPool_; // the presents' framebuffer operations

    std::unique_ptr<ferrin::RenderTexture> captureTexture_;
    std::unique_ptr<ferrin::RenderFramebuffer> captureFramebuffer_;
    std::unique_ptr<ferrin::RenderBuffer> captureReadback_;
    uint32_t captureTextureWidth_ = 0;
    uint32_t captureTextureHeight_ = 0;
    uint32_t captureRowPitch_ = 0;

    Clock clock_;
    SleepUntil sleepUntil_;
};

} // namespace Lumara
