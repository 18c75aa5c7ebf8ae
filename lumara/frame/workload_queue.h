// The four-slot ring that carries finished workloads from the graphics thread to the "Lumara
// Workload" thread, and that thread: it renders each workload as one frame, or, when frame
// interpolation is on, as a series of frames weighted between the previous workload and this one,
// and tells the present thread through the shared frame resources how many are ready. The queue
// also runs the "Lumara Idle" thread, which keeps the GPU busy with a tiny dispatch between frames
// when the idle-work setting asks for it.
//
// At most two published workloads wait unreleased: the release cursor starts one behind the read
// cursor, so the slot before the one being read (the previous workload, which matching compares
// with) is never overwritten.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_pipeline.h"
#include "ferrin/render_query_pool.h"
#include "lumara/app/profiling_timer.h"
#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/draw_call_groups.h"
#include "lumara/frame/frame_pacing.h"
#include "lumara/frame/frame_parameters.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/processed_id.h"
#include "lumara/frame/render_target_key.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/workload.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Lumara {

class ShaderCache;
class TextureCache;

class WorkloadQueue {
public:
    static constexpr uint32_t SlotCount = 4;

    // What the renderer application hands to setup; the queue owns none of it.
    struct Context {
        ferrin::RenderDevice* device = nullptr;
        RenderWorker* worker = nullptr;             // "Workload Graphics": every frame and the idle dispatch
        BufferUploader* matchingUploader = nullptr; // for draw-call matching
        BufferUploader* pairUploader = nullptr;     // for per-pair tile data
        BufferUploader* reserveUploader = nullptr;  // the application's third; held, not used by the queue
        PresentQueue* presentQueue = nullptr;
        SharedFrameResources* sharedResources = nullptr;
        // What the frame rendering draws with: the specialised shaders and ubershader, the textures.
        ShaderCache* shaderCache = nullptr;
        TextureCache* textureCache = nullptr;
        // The shader library's idle pipeline and its layout; without them the idle thread only waits.
        const ferrin::RenderPipeline* idlePipeline = nullptr;
        const ferrin::RenderPipelineLayout* idlePipelineLayout = nullptr;
        uint32_t graphicsAPI = 1; // 0 Direct3D 12, 1 Vulkan
    };

    // One frame of a workload, as the frame rendering gets it.
    struct FrameRequest {
        uint32_t slot = 0;
        const Workload* workload = nullptr;
        const DrawCallGroupSet* currentGroups = nullptr;
        const DrawCallGroupSet* previousGroups = nullptr;
        const FrameParameters* parameters = nullptr;
        float currentWeight = 1.0f;
        float previousWeight = 0.0f;
        float deltaTime = 0.0f;
        RenderTargetKey targetKey; // of the displayed framebuffer; empty when none
        int32_t targetPairIndex = -1;
        int32_t interpolationTarget = -1; // index into the series' extra-frame targets; -1 none
        uint32_t targetCount = 0;
        bool deltasUploaded = false; // the three results of matching
        bool tilesChanged = false;
        bool lookAtsPaired = false;
    };

    // Renders one frame. The frame rendering installs itself here; until then frames are planned,
    // paced and counted but draw nothing.
    using FrameRenderer = std::function<void(WorkloadQueue& queue, const FrameRequest& request)>;
    // Drops what the frame rendering keeps that refers to the shared targets (cached framebuffers,
    // its own depth and dummy targets), before those targets go.
    using TargetRelease = std::function<void()>;
    // Steady time in microseconds, for the frame budget.
    using Clock = std::function<int64_t()>;

    WorkloadQueue();
    // stop().
    ~WorkloadQueue();

    WorkloadQueue(const WorkloadQueue&) = delete;
    WorkloadQueue& operator=(const WorkloadQueue&) = delete;

    // Before setup.
    void setFrameRenderer(FrameRenderer renderer) { frameRenderer_ = std::move(renderer); }
    void setTargetRelease(TargetRelease release) { targetRelease_ = std::move(release); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Stops both threads and wakes every waiter for good: waits for workload ids, for a free slot and
    // for the frame series return. Waiters must have returned before the queue is destroyed.
    void stop();

    // Every slot reset; cursors and ids back to their start.
    void reset();
    // Copies the context and starts the workload thread, then the idle thread; a thread that cannot
    // start raises std::system_error.
    void setup(const Context& context);

    // The producer's slot.
    Workload& writeSlot() { return workloads_[writeCursor()]; }
    uint32_t writeCursor();
    // The slot filled last.
    uint32_t previousWriteCursor();
    // Publishes the write slot; blocks while two published slots are unreleased.
    void advanceWriteCursor();
    // Hands the last workload to the thread again (the paused inspector).
    void repeatLastWorkload();
    // Returns once the thread is between workloads.
    void barrier();
    // Returns once the first frame of the workload with the id was rendered, or the queue stopped.
    void waitForWorkloadId(uint64_t id) { processedWorkloadId_.wait(id); }
    bool waitForWorkloadIdUntil(uint64_t id, std::chrono::steady_clock::time_point deadline) {
        return processedWorkloadId_.waitUntil(id, deadline);
    }
    void setProcessedWorkloadId(uint64_t id) { processedWorkloadId_.set(id); }
    uint64_t processedWorkloadId() { return processedWorkloadId_.get(); }
    void releaseSlot();
    // Fills the parameters for a workload of the native size from the shared settings.
    void computeFrameParams(uint32_t nativeWidth, uint32_t nativeHeight, FrameParameters& parameters);
    void acknowledgeSettingsChange();
    // After a sample-count change, with the thread between workloads and none waiting: drops the
    // frame rendering's framebuffers, shared depth target and dummies, which the old count made.
    void updateMultisampling();

    // Taken by the frame rendering while it records and executes on the worker; the idle thread only
    // tries it.
    std::mutex& gpuSubmissionMutex() { return submissionMutex_; }
    // The frame's two timestamps; null without a device.
    ferrin::RenderQueryPool* queryPool() const { return queryPool_.get(); }
    Workload* workloads() { return workloads_.data(); }
    const Context& context() const { return context_; }

    ProfilingTimer rendererCPUProfiler{120}; // "Renderer (CPU)"
    ProfilingTimer rendererGPUProfiler{120}; // "Renderer (GPU)"
    ProfilingTimer matchingProfiler{120};    // "Matching"
    ProfilingTimer workloadProfiler{120};    // "Workload"

    std::atomic<bool> ubershadersOnly{false};
    std::atomic<bool> ubershadersVisible{false};

private:
    // The displayed framebuffer the workload's frames may be interpolated into.
    struct DisplayTarget {
        RenderTargetKey key;
        int32_t pairIndex = -1;
    };

    void workloadThreadLoop();
    void idleThreadLoop();
    // Takes the next published slot; false when the queue stopped.
    bool takeSlot(uint32_t& slot);
    void processWorkload(uint32_t slot);
    DisplayTarget scanDisplayableFramebuffers(const Workload& workload);
    void addWorkloadStatistics(bool interpolating);
    // Starts the series of the workload's present; true when the present id is new.
    bool beginSeries(const Workload& workload, const FramePlan& plan);
    void renderSeries(uint32_t slot, const FramePlan& plan, const DisplayTarget& target, bool newPresent,
                      int64_t startTime);
    // Waits until the present thread no longer shows extra-frame target k of the previous series;
    // true when it had to wait.
    bool waitForPreviousSeriesTarget(uint32_t k);
    // After an extra frame: counts it into the series and abandons the rest when another workload
    // waits. True when abandoned.
    bool finishSeriesFrame(uint32_t framesLeft);
    void recordIdleDispatch();
    // A swap-chain size or settings change made the targets invalid: once the present thread is done
    // with them, every shared target goes, with what refers to it.
    void destroyTargets();
    int64_t now() const { return clock_(); }

    Context context_;
    std::array<Workload, SlotCount> workloads_;
    uint32_t readCursor_ = 0;
    uint32_t writeCursor_ = 0;
    uint32_t releaseCursor_ = 3;
    std::mutex queueMutex_;
    std::condition_variable queueCondition_;   // a workload was published, or the queue stopped
    std::condition_variable releaseCondition_; // a slot was released, or the queue stopped

    ProcessedId processedWorkloadId_; // of the last workload whose first frame was rendered

    uint64_t lastPresentId_ = 0; // the workload thread's

    std::thread workloadThread_;
    std::thread idleThread_;
    bool idleWorkActive_ = false;
    std::mutex idleMutex_;
    std::condition_variable idleCondition_;
    std::mutex submissionMutex_; // recording and executing on the worker
    std::mutex renderMutex_;     // held for the whole processing of one workload
    std::atomic<bool> running_{false};

    std::unique_ptr<ferrin::RenderQueryPool> queryPool_;
    std::array<DrawCallGroupSet, 2> groupSets_;
    uint32_t currentGroupSet_ = 0;
    uint32_t previousGroupSet_ = 1;

    // Kept by the workload thread across workloads.
    FrameParameters frameParameters_;
    FramePacing pacing_;
    uint32_t sampleCount_ = 1; // of the render targets, from their manager
    DrawCallMatchResults matchResults_; // of the workload being rendered

    FrameRenderer frameRenderer_;
    TargetRelease targetRelease_;
    Clock clock_;
};

} // namespace Lumara
