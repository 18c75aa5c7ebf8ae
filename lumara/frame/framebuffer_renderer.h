// Turns the draw calls of a workload into GPU commands, one framebuffer pair at a time, in two
// phases: recordFramebufferPair writes each pair's instructions (what to draw, with which pipeline,
// under which scissor and screen transform) without touching a command list; then, once per frame,
// the renderer uploads its per-frame arrays, binds its descriptor sets, and recordPairBarriers
// replays each pair into the worker's command list with as few state changes as it can.
//
// Per frame: resetDrawing; snapshotTextureCache (after the last texture-map change the frame sees);
// recordFramebufferPair per drawing pair and resolveTileTextures; uploadFrameParams;
// recordUploadCommands; recordPairBarriers per pair record, numbered in recording order;
// waitForUploaders before the list runs; advanceFrame once the frame is recorded. One thread uses a
// renderer.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_framebuffer.h"
#include "ferrin/render_pipeline.h"
#include "ferrin/render_records.h"
#include "ferrin/render_texture.h"
#include "lumara/frame/buffer_pair.h"
#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/draw_call_tile.h"
#include "lumara/frame/draw_data_records.h"
#include "lumara/frame/framebuffer_pair.h"
#include "lumara/frame/framebuffer_renderer_records.h"
#include "lumara/frame/pair_recording_rules.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/replay_rules.h"
#include "lumara/frame/target_framebuffer_cache.h"
#include "lumara/frame/texture_source.h"
#include "lumara/shaders/fixed_pass_constants.h"
#include "lumara/shaders/multisampling.h"
#include "lumara/shaders/raster_descriptor_sets.h"
#include "lumara/shaders/shader_description.h"
#include "lumara/shaders/shader_library.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Lumara {

class FramebufferManager;
class ShaderCache;
class Workload;

class FramebufferRenderer {
public:
    using InstructionType = InstructionKind;

    // One recorded step of a pair. Draws use `description`, `pipeline`, `screenScale`,
    // `screenOffset`, `scissor`, `first` and `triangleCount`; a Clear its rectangles and `fillValue`;
    // a VertexTestZ its push constants.
    struct Instruction {
        InstructionType type = InstructionType::None;
        ShaderDescription description;
        ferrin::RenderPipeline* pipeline = nullptr;
        ferrin::RenderRect clearRect;       // Clear: the rectangle
        ferrin::RenderRect secondClearRect; // Clear: cleared to the fill value after the first went black
        bool hasSecondClearRect = false;
        std::array<float, 4> fillValue = {}; // Clear: RGBA, or the depth in the first value
        RSPVertexTestZCB vertexTest = {};    // VertexTestZ
        float screenScale[2] = {1.0f, 1.0f};
        float screenOffset[2] = {0.0f, 0.0f};
        ferrin::RenderRect scissor;
        uint32_t first = 0; // DrawIndexed: first index; DrawRaw and DrawRect: first vertex
        uint32_t triangleCount = 0;
        uint8_t flags = 0; // InstructionInSection, InstructionNoise, InstructionNoiseNegative
    };

    // What recordFramebufferPair needs of one pair; the callers fill it.
    struct PairParams {
        RenderWorker* worker = nullptr;
        TargetFramebuffer* targetFramebuffer = nullptr; // colour target may be null
        Workload* workload = nullptr;
        uint32_t pairIndex = 0;
        uint32_t fbWidth = 0;  // console pixels
        uint32_t fbHeight = 0; // console pixels; not read
        uint32_t targetWidth = 0;
        uint32_t targetHeight = 0;
        ShaderCache* shaderCache = nullptr;
        float resolutionScale[2] = {1.0f, 1.0f}; // target pixels per console pixel; x with the extension
        float sourceAspectRatio = 1.0f;
        float targetAspectRatio = 1.0f;
        float extensionWeight = 1.0f; // 1: anchored elements at the extended target's edges
        float horizontalMisalignment = 0.0f;
        bool ubershadersOnly = false;
        bool postBlendNoise = false;
        bool postBlendNoiseNegative = false;
        uint32_t drawCallBudget = UINT32_MAX; // most draw calls recorded by one call
    };

    struct PairRecord {
        std::unique_ptr<ferrin::RenderBuffer> paramsBuffer; // FramebufferParams
        std::unique_ptr<FramebufferPairDescriptorSet> depthReadSet;  // reads the pair's depth target
        std::unique_ptr<FramebufferPairDescriptorSet> depthWriteSet; // reads the dummy depth instead
        TargetFramebuffer* targetFramebuffer = nullptr;              // not owned
        std::vector<std::vector<uint32_t>> instructionLists;         // indices into instructions
        std::vector<uint32_t> groups;                                // lists to replay, in order
        ferrin::RenderViewport viewport;
    };

    FramebufferRenderer(RenderWorker* worker, const ShaderLibrary* shaderLibrary);
    ~FramebufferRenderer();
    FramebufferRenderer(const FramebufferRenderer&) = delete;
    FramebufferRenderer& operator=(const FramebufferRenderer&) = delete;

    // Starts a frame: empties the instructions and per-frame lists, stores the two shader values and
    // creates whichever 4 × 4 dummy target is missing with the given multisampling.
    void resetDrawing(RenderWorker* worker, bool viewUbershaders, float ditherNoiseStrength,
                      const Multisampling& multisampling);
    // The first phase for one pair (pair_recording.cpp): its instructions, pipelines, scissors and
    // screen transforms.
    void recordFramebufferPair(const PairParams& params);
    // Copies the texture slots the frame samples, under the source's lock.
    void snapshotTextureCache(RendererTextureSource& source);
    // Fills GPU tile i from texture-load record i, for every active record: from the framebuffer
    // manager's tile copy, or from the texture source. A tile copy no longer held leaves its tile as
    // it was.
    void resolveTileTextures(const DrawCallTile* loadRecords, uint32_t count, GPUTile* gpuTiles,
                             const FramebufferManager* framebufferManager, RendererTextureSource& source,
                             uint64_t submissionFrame);
    // Hands the instructions' RenderIndices and the FrameParams to the uploader, takes the vertex
    // and index buffers of the workload (whose draw data must be submitted by now), then binds the
    // common, texture-array and vertex-test sets to this frame's buffers and textures.
    void uploadFrameParams(RenderWorker* worker, Workload& workload);
    // Records the dummies' first layouts, the copies of the given uploaders and of this renderer's
    // (their before-barriers, copies and after-barriers), `computePasses` (the draw-data and world
    // stages; may be empty) and the tile-copy barriers.
    void recordUploadCommands(RenderWorker* worker, const std::vector<BufferUploader*>& uploaders,
                              const std::function<void(RenderWorker*)>& computePasses);
    // Moves pair record `index`'s targets into their write layouts and replays its instructions.
    void recordPairBarriers(RenderWorker* worker, uint32_t index);
    // Returns once this renderer's and the recorded uploaders' copies are done.
    void waitForUploaders();
    void advanceFrame() { frameParams_.frameCount++; }
    // Drops both dummies; the next resetDrawing makes them again (after a multisampling change).
    void releaseDummyTargets();

    uint32_t pairRecordCount() const { return pairRecordCount_; }
    const std::vector<Instruction>& instructions() const { return instructions_; }
    const std::vector<RenderIndices>& renderIndices() const { return renderIndices_; }
    const PairRecord& pairRecord(uint32_t index) const { return *pairRecords_[index]; }
    const FrameParams& currentFrameParams() const { return frameParams_; }
    const TextureArrayDescriptorSet* textureArraySet() const { return textureArraySet_.get(); }
    ferrin::RenderTexture* dummyColorTexture() const { return dummyColorTexture_.get(); }
    ferrin::RenderTexture* dummyDepthTexture() const { return dummyDepthTexture_.get(); }

private:
    // A tile copy's texture written into a texture-array slot this frame.
    struct SlotWrite {
        ferrin::RenderTexture* texture = nullptr;
        uint32_t slot = 0;
    };

    // A slot the device cannot bind samples the neutral slot 0 instead; the first is logged.
    uint32_t checkedSlot(uint32_t slot);
    uint32_t allocateTextureSlot();
    uint32_t addTileCopyTexture(ferrin::RenderTexture* texture);
    void createDummies(RenderWorker* worker, const Multisampling& multisampling);
    void updateTextureDescriptors(RenderWorker* worker, Workload& workload);
    void updateVertexTestDescriptors(RenderWorker* worker, Workload& workload);
    PairRecord& nextPairRecord(RenderWorker* worker);
    void fillBufferViews(Workload& workload);
    // Switches the depth mode; answers whether it changed (one barrier, one framebuffer change).
    bool setDepthRead(RenderWorker* worker, const TargetFramebuffer& target, DepthMode wanted, DepthMode& current);
    void bindGraphicsState(RenderWorker* worker, const PairRecord& record, DepthMode mode);
    void recordInstructions(RenderWorker* worker, const PairRecord& record, const std::vector<uint32_t>& list,
                            DepthMode& mode);
    void recordClear(RenderWorker* worker, const TargetFramebuffer& target, const Instruction& instruction);

    TextureMapSnapshot snapshot_;  // its freeSlots are taken by tile copies as the frame goes
    uint32_t textureSlotCount_ = 0; // the next never-used slot
    std::vector<Instruction> instructions_;
    std::vector<RenderIndices> renderIndices_;
    std::vector<SlotWrite> slotWrites_;
    std::vector<uint64_t> useHashes_; // the tiles' texture hashes, asked of the source at once
    std::vector<TextureUse> uses_;
    std::vector<ferrin::RenderTextureBarrier> slotBarriers_;
    std::unique_ptr<BufferUploader> bufferUploader_;
    ferrin::RenderInputSlot inputSlots_[3];
    ferrin::RenderVertexBufferView rspVertexViews_[3];
    ferrin::RenderVertexBufferView rawVertexViews_[3];
    ferrin::RenderIndexBufferView indexView_;
    ferrin::RenderBuffer* vertexTestIndexBuffer_ = nullptr;
    ferrin::RenderIndexBufferView vertexTestIndexView_;
    BufferPair renderIndicesBuffers_;
    BufferPair frameParamsBuffers_;
    const ferrin::RenderPipelineLayout* uberPipelineLayout_ = nullptr;
    ferrin::RenderPipeline* noisePipelines_[3] = {};
    std::unique_ptr<RasterCommonDescriptorSet> commonSet_;
    std::unique_ptr<TextureArrayDescriptorSet> textureArraySet_;
    std::unique_ptr<ferrin::RenderTexture> dummyColorTexture_;
    std::unique_ptr<ferrin::RenderTexture> dummyDepthTexture_;
    std::unique_ptr<ferrin::RenderTextureView> dummyColorView_;
    std::unique_ptr<ferrin::RenderTextureView> dummyDepthView_;
    bool dummyColorReady_ = false;
    bool dummyDepthReady_ = false;
    std::vector<uint32_t> slotContents_; // per slot: the version last written (0: unknown)
    uint32_t slotContentsVersion_ = 0;
    bool slotContentsMode_ = true;
    std::unique_ptr<PairBufferDescriptorSet> vertexTestSet_;
    FrameParams frameParams_;
    const ShaderLibrary* shaderLibrary_; // not owned
    uint32_t slotLimit_;                 // texture slots the device binds; 0: no limit known
    bool slotLimitLogged_ = false;
    std::vector<std::unique_ptr<PairRecord>> pairRecords_;
    std::vector<BufferUploader*> recordedUploaders_;
    uint32_t pairRecordCount_ = 0;
};

} // namespace Lumara
