// Draws the frames the "Lumara Workload" thread asks for: every framebuffer pair of the frame's
// workloads gets its colour and depth targets, grown as needed and brought up to date with what the
// game wrote to RDRAM, and is recorded through the framebuffer renderer after the draw-data compute
// stage has turned the workload's vertices into screen positions (and, for frames matched with the
// previous workload, the RSP world stage into world space); the whole frame is one submission
// on the queue's worker, timed into the queue's "Renderer (GPU)" profiler.
//
// The application makes one and installs it on the workload queue before the queue is set up; it
// must outlive the queue's thread. Only that thread uses it.
#pragma once

#include "lumara/frame/draw_data_compute_stage.h"
#include "lumara/frame/framebuffer_renderer.h"
#include "lumara/frame/pair_preparation.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/rsp_world_stage.h"
#include "lumara/frame/target_framebuffer_cache.h"
#include "lumara/frame/texture_source.h"
#include "lumara/frame/upload_families.h"
#include "lumara/frame/workload_queue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Lumara {

class ShaderLibrary;

class FrameRendering {
public:
    // `worker` is the queue's "Workload Graphics" worker; the library and the texture source outlive
    // this object.
    FrameRendering(RenderWorker* worker, const ShaderLibrary* shaderLibrary, RendererTextureSource* textures);
    ~FrameRendering();
    FrameRendering(const FrameRendering&) = delete;
    FrameRendering& operator=(const FrameRendering&) = delete;

    // Makes this the queue's frame renderer.
    void install(WorkloadQueue& queue);
    // Renders one frame of the request's draw-call group set; on the workload thread only.
    void renderFrame(WorkloadQueue& queue, const WorkloadQueue::FrameRequest& request);
    // Drops the cached framebuffers, the shared depth target and the renderer's dummies: the shared
    // targets are about to go, or the sample count changed. On the workload thread, or while it is
    // between workloads with none waiting.
    void releaseTargets();

    // Entries of the workload data that named elements beyond their arrays and were left out.
    uint64_t skippedEntries() const { return skippedEntries_.load(std::memory_order_relaxed); }
    const FramebufferRenderer& renderer() const { return renderer_; }

private:
    // What the frame knows of one pair of the workload being drawn.
    struct Pair {
        bool draws = false;
        PreparedPair prepared;
        uint32_t recordIndex = 0; // of the renderer's pair record
    };

    // The upload families a frame of the request needs, each prepared and uploaded; their uploaders
    // join the frame's upload list.
    void runUploadFamilies(WorkloadQueue& queue, const WorkloadQueue::FrameRequest& request);
    void renderWorkload(WorkloadQueue& queue, const WorkloadQueue::FrameRequest& request, Workload& workload,
                        RenderTarget* interpolationTarget);
    bool preparePair(const WorkloadQueue& queue, const WorkloadQueue::FrameRequest& request,
                     const Workload& workload, uint32_t index, RenderTarget* interpolationTarget);
    // The depth target of pairs without a depth image, grown to at least the size.
    RenderTarget* sharedDepthTarget(RenderTargetManager& targets, uint32_t width, uint32_t height, bool& grew);
    RenderTarget* depthTargetOf(const Pair& pair) { return pair.prepared.depthTarget != nullptr ? pair.prepared.depthTarget : sharedDepth_.get(); }
    RenderTarget* interpolationTargetFor(SharedFrameResources& shared, const WorkloadQueue::FrameRequest& request);
    // Brings the target up to date before the pair draws: cleared when the pair changed the image,
    // refreshed from the framebuffer's other target when the frame drew it as the other kind, then
    // the rows of the RAM snapshot not yet drawn. Answers whether snapshot rows were drawn.
    bool refreshTarget(const FramebufferOperationContext& context, Framebuffer& framebuffer, RenderTarget& target,
                       RenderTargetManager& targets, uint32_t usage, bool changed, uint8_t fmt);
    void recordPair(WorkloadQueue& queue, const WorkloadQueue::FrameRequest& request, Workload& workload,
                    uint32_t index, FramebufferOperationContext& context, RenderTarget* interpolationTarget);
    void readTimestamps(WorkloadQueue& queue);
    void skip(uint64_t count) { skippedEntries_.fetch_add(count, std::memory_order_relaxed); }

    RenderWorker* worker_;
    const ShaderLibrary* shaderLibrary_;
    RendererTextureSource* textures_;
    FramebufferRenderer renderer_;
    DrawDataComputeStage drawDataStage_;
    RSPWorldStage worldStage_; // world space of matched frames
    TargetFramebufferCache targetFramebuffers_;
    std::unique_ptr<RenderTarget> sharedDepth_;
    ScratchTexturePool snapshotPool_; // the RAM snapshot uploads of the pairs

    // Per frame, kept for their storage.
    std::vector<Pair> pairs_;
    std::unordered_set<RenderTarget*> resizedTargets_;
    std::unordered_set<RenderTarget*> clearedTargets_;
    std::vector<std::pair<RenderTarget*, RenderTarget*>> targetPairs_; // (colour, depth)
    std::vector<BufferUploader*> uploaders_;
    // The interpolated arrays of a frame's weights, each kind with its own uploader; the uploaders of
    // the families that ran this frame.
    UploadFamily viewProjectionFamily_;
    UploadFamily worldTransformFamily_;
    UploadFamily tileFamily_;
    UploadFamily lookAtFamily_;
    std::vector<BufferUploader*> familyUploaders_;
    std::vector<uint32_t> discardedAddresses_;
    std::atomic<uint64_t> skippedEntries_{0};
    // The shared targets took more than their budget at the end of the last frame.
    bool evictionDue_ = false;
};

} // namespace Lumara
