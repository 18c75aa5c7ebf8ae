// Draws a finished frame at the full sync, on the display-list side's own framebuffers and targets,
// and writes every framebuffer it drew back into guest memory, so that the game reads (and the video
// interface shows) what it drew. The pairs go in batches: a pair that must see what earlier pairs
// wrote back (it loads from a framebuffer, or every pair after the first when texture loads from
// framebuffers are not served by GPU copies) starts a new batch, and each batch is one submission
// awaited before its rows are written into guest memory.
//
// Draws at console resolution, single-sampled, one pixel of the target per framebuffer pixel: the
// write-back reads the target pixel for pixel. Used only by the thread that runs graphics tasks.
#pragma once

#include "lumara/frame/draw_data_compute_stage.h"
#include "lumara/frame/framebuffer_pair.h"
#include "lumara/frame/framebuffer_renderer.h"
#include "lumara/frame/pair_preparation.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_target_manager.h"
#include "lumara/frame/target_framebuffer_cache.h"
#include "lumara/frame/texture_source.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Lumara {

class BufferUploader;
class FramebufferManager;
class ShaderCache;
class ShaderLibrary;
class Workload;

class FramebufferRAMRendering {
public:
    // What one frame is drawn with; all but the texture source and the callbacks are needed.
    struct Frame {
        Workload* workload = nullptr;
        FramebufferManager* framebuffers = nullptr;
        ShaderCache* shaderCache = nullptr;
        RendererTextureSource* textures = nullptr; // null: every tile samples the neutral texture
        BufferUploader* tileUploader = nullptr;
        uint8_t* rdram = nullptr;
        uint32_t rdramSize = 0;
        bool copyWithGPU = true;
        bool ubershadersOnly = false; // every draw takes the ubershader, specialised shaders or not
        // Before pair i joins its batch: the pair's texture loads are replayed.
        std::function<void(uint32_t)> beforePair;
        // Before a batch is recorded: the textures its loads asked for are on the GPU.
        std::function<void()> awaitTextureUploads;
    };

    // `worker`'s command list is recorded and executed by render; the library outlives this object.
    FramebufferRAMRendering(RenderWorker* worker, const ShaderLibrary* shaderLibrary);
    ~FramebufferRAMRendering();
    FramebufferRAMRendering(const FramebufferRAMRendering&) = delete;
    FramebufferRAMRendering& operator=(const FramebufferRAMRendering&) = delete;

    // Draws every pair of the frame's workload, whose draw data must be on the GPU, and writes the
    // framebuffers back into guest memory. Answers the bytes written.
    uint64_t render(const Frame& frame);

    // Whether pair `index` waits for the pairs before it to be drawn and written back; without GPU
    // copies every pair after the first is marked so.
    static bool startsBatch(FramebufferPair& pair, uint32_t index, bool copyWithGPU);

    RenderTargetManager& targets() { return targets_; }
    uint32_t batchCount() const { return batchCount_; }

private:
    struct Pair {
        bool draws = false;
        PreparedPair prepared;
        uint32_t recordIndex = 0;
    };

    // Every target the frame draws into, at its final size.
    void preparePairs(const Frame& frame, uint32_t pairCount);
    void resizeListedTargets();
    void beginBatch(const Frame& frame);
    // Draws pairs [first, last) and writes them back; answers the bytes written.
    uint64_t renderBatch(const Frame& frame, uint32_t first, uint32_t last);
    void recordPair(const Frame& frame, FramebufferOperationContext& context, uint32_t index);
    // Brings the target up to date before the pair draws, its missing rows taken from guest memory;
    // answers whether rows were.
    bool refreshTarget(const Frame& frame, Framebuffer& framebuffer, RenderTarget& target, uint32_t usage,
                       bool changed, uint8_t fmt);
    RenderTarget* dummyDepthTarget(uint32_t width, uint32_t height);
    RenderTarget* depthTargetOf(const Pair& pair) {
        return pair.prepared.depthTarget != nullptr ? pair.prepared.depthTarget : dummyDepth_.get();
    }
    FramebufferOperationContext operationContext(const Frame& frame);

    RenderWorker* worker_;
    const ShaderLibrary* shaderLibrary_;
    FramebufferRenderer renderer_;
    DrawDataComputeStage drawDataStage_;
    RenderTargetManager targets_;
    TargetFramebufferCache targetFramebuffers_;
    std::unique_ptr<RenderTarget> dummyDepth_;
    ScratchTexturePool uploadPool_; // the guest-memory rows drawn into the targets
    uint32_t batchCount_ = 0;

    // Per frame, kept for their storage.
    std::vector<Pair> pairs_;
    std::unordered_set<RenderTarget*> resizedTargets_;
    std::unordered_set<RenderTarget*> clearedTargets_;
    std::vector<std::pair<RenderTarget*, RenderTarget*>> targetPairs_; // (colour, depth)
    std::vector<BufferUploader*> uploaders_;
};

} // namespace Lumara
