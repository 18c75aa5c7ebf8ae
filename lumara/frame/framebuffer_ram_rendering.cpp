/*
 * Renders a frame's framebuffer pairs and writes the results back into guest memory. render first
 * prepares and sizes the targets of all pairs, then cuts the pairs into batches wherever one has
 * to see what earlier ones wrote back. Each batch is recorded, executed, waited for and read back
 * before the next begins. pairs_ carries the outcome of the preparation into recording and
 * readback, while a framebuffer's uploadedRows tells which rows still have to be loaded from guest
 * memory.
 */
#include "lumara/frame/framebuffer_ram_rendering.h"

#include "ferrin/render_command_list.h"
#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/render_target_key.h"
#include "lumara/frame/target_refresh.h"
#include "lumara/frame/workload.h"
#include "lumara/shaders/shader_library.h"

#include <algorithm>

namespace Lumara {

namespace {

// The targets hold the combiner's full colours; a pixel the frame did not draw holds what guest
// memory held. Dithering the write-back would raise such pixels a little at every frame, so the
// colours are written back truncated.
constexpr uint32_t noDither = 3;

// A missing framebuffer gives a default key, so a pair without colour or without depth can still
// be looked up in the framebuffer cache.
RenderTargetKey keyOf(const Framebuffer* framebuffer, uint32_t usage) {
    return framebuffer != nullptr ? RenderTargetKey(framebuffer->address, framebuffer->width, framebuffer->siz, usage)
                                  : RenderTargetKey();
}

} // namespace

// Also writes the pair's syncRequired flag when GPU copies are off; with them on, the flag is used
// as it was set before. Pair 0 never starts a batch here because render has already opened the
// first one.
bool FramebufferRAMRendering::startsBatch(FramebufferPair& pair, uint32_t index, bool copyWithGPU) {
    // Without GPU copies a load from a framebuffer reads guest memory: every pair after the first may
    // read what an earlier one wrote back.
    if (!copyWithGPU) pair.syncRequired = index > 0;
    return index > 0 && pair.syncRequired;
}

// The HDR setting has to reach targets_ before any target exists, since dummyDepthTarget reads it
// from there when it creates its target.
FramebufferRAMRendering::FramebufferRAMRendering(RenderWorker* worker, const ShaderLibrary* shaderLibrary)
    : worker_(worker), shaderLibrary_(shaderLibrary), renderer_(worker, shaderLibrary),
      drawDataStage_(worker->device), targetFramebuffers_(worker->device) {
    targets_.setUsesHDR(shaderLibrary->usesHDR);
}

FramebufferRAMRendering::~FramebufferRAMRendering() = default;

// Returns the sum of what the framebuffers report as written to guest memory. Without GPU copies
// three pairs run as the batches [0,1), [1,2) and [2,3); with them, four pairs of which only pair
// 2 needs a sync run as [0,2) and [2,4).
uint64_t FramebufferRAMRendering::render(const Frame& frame) {
    Workload& workload = *frame.workload;
    // The stated count is limited to the pairs actually present, as the loops index the vector
    // with it.
    const uint32_t pairCount =
        std::min<uint32_t>(workload.pairCount, static_cast<uint32_t>(workload.framebufferPairs.size()));
    batchCount_ = 0;
    for (uint32_t i = Workload::ScreenPositions; i <= Workload::Colors; ++i)
        workload.outputBuffers[i].written = 0;
    drawDataStage_.prepare(worker_, workload, workload.bufferPairs, workload.outputBuffers, 0.0f, 1.0f);

    preparePairs(frame, pairCount);
    resizeListedTargets();
    // Textures are held across all batches and released after the last one has been waited for.
    if (frame.textures != nullptr) frame.textures->holdTextures();
    beginBatch(frame);
    uint64_t written = 0;
    uint32_t first = 0;
    for (uint32_t i = 0; i < pairCount; ++i) {
        if (startsBatch(workload.framebufferPairs[i], i, frame.copyWithGPU)) {
            written += renderBatch(frame, first, i);
            first = i;
            beginBatch(frame);
        }
        // Called after the preceding batch has been read back, so for a pair that starts a batch
        // guest memory already contains the earlier results.
        if (frame.beforePair) frame.beforePair(i);
    }
    // The last batch has no following pair to trigger it. A frame without pairs still comes
    // through here once, with an empty range.
    written += renderBatch(frame, first, pairCount);
    if (frame.textures != nullptr) frame.textures->releaseTextures();
    // All batches have been waited for by now, so no submitted work still uses the targets that
    // are evicted here.
    renderer_.advanceFrame();
    targets_.advanceFrame();
    targets_.evictStale(targetFramebuffers_);
    return written;
}

// Fills pairs_ and brings the targets to size before anything is recorded. A pair that does not
// draw keeps its entry, and the later loops skip it by its draws flag, so indices into pairs_ and
// into the workload's pairs stay equal.
void FramebufferRAMRendering::preparePairs(const Frame& frame, uint32_t pairCount) {
    Workload& workload = *frame.workload;
    resizedTargets_.clear();
    clearedTargets_.clear();
    targetPairs_.clear();
    pairs_.assign(pairCount, Pair{});
    const FrameParameters consoleResolution;
    for (uint32_t k = 0; k < pairCount; ++k) {
        Pair& pair = pairs_[k];
        pair.draws = prepareFramebufferPair(workload.framebufferPairs[k], workload.nativeHeight, consoleResolution,
                                            *frame.framebuffers, targets_, nullptr, 0, pair.prepared);
        if (!pair.draws) continue;
        const PreparedPair& prepared = pair.prepared;
        // This empties the readback queue as well as the upload history, so it must come before
        // the first copy of the frame is recorded. A framebuffer used by several pairs is reset
        // repeatedly, which changes nothing after the first time.
        if (prepared.colorFramebuffer != nullptr) prepared.colorFramebuffer->ramCopy.resetUploadHistory();
        if (prepared.depthFramebuffer != nullptr) prepared.depthFramebuffer->ramCopy.resetUploadHistory();
        // After a resize the target no longer holds the framebuffer's rows. Setting uploadedRows
        // to 0 makes refreshTarget load them all from guest memory again, and the colour target is
        // also listed for a clear in the first batch.
        if (prepared.colorTarget != nullptr &&
            prepared.colorTarget->resize(worker_, prepared.targetWidth, prepared.targetHeight)) {
            resizedTargets_.insert(prepared.colorTarget);
            clearedTargets_.insert(prepared.colorTarget);
            prepared.colorFramebuffer->uploadedRows = 0;
        }
        RenderTarget* depth = prepared.depthTarget;
        if (depth != nullptr) {
            if (depth->resize(worker_, prepared.targetWidth, prepared.targetHeight)) {
                resizedTargets_.insert(depth);
                prepared.depthFramebuffer->uploadedRows = 0;
            }
        } else {
            // A pair without depth gets a stand-by depth target of its own size.
            depth = dummyDepthTarget(prepared.targetWidth, prepared.targetHeight);
        }
        if (prepared.colorTarget != nullptr) targetPairs_.emplace_back(prepared.colorTarget, depth);
    }
}

// One depth target, created on first use, serves all pairs that have none of their own. It is
// resized on request, and a resize is noted so that cached framebuffers built on it are dropped.
RenderTarget* FramebufferRAMRendering::dummyDepthTarget(uint32_t width, uint32_t height) {
    if (dummyDepth_ == nullptr) {
        dummyDepth_ = std::make_unique<RenderTarget>(0, RenderTarget::Depth, targets_.multisampling().toRender(),
                                                     targets_.usesHDR());
    }
    if (dummyDepth_->resize(worker_, width, height)) resizedTargets_.insert(dummyDepth_.get());
    return dummyDepth_.get();
}

// A later pair may have resized a colour target after an earlier pair had matched its depth to it.
// Running over the list once more, when all colour sizes are final, makes each depth target agree
// with its colour target. Cached framebuffers of resized targets are then removed, so that
// renderBatch builds them anew instead of using ones made for the former textures.
void FramebufferRAMRendering::resizeListedTargets() {
    for (const auto& [color, depth] : targetPairs_) {
        if (depth->resize(worker_, color->width, color->height)) resizedTargets_.insert(depth);
    }
    for (RenderTarget* target : resizedTargets_) targetFramebuffers_.removeTarget(target);
    resizedTargets_.clear();
}

// The preceding batch has been waited for at this point, so its scratch textures can be handed out
// again.
void FramebufferRAMRendering::beginBatch(const Frame& frame) {
    uploadPool_.resetUsage();
    frame.framebuffers->resetCounter();
    renderer_.resetDrawing(worker_, false, frame.workload->ditherNoiseStrength, targets_.multisampling());
}

// The scratch textures and snapshots belong to the workload, not to this object. pairIndex is left
// unset here; the callers fill it in for each pair before they use the context.
FramebufferOperationContext FramebufferRAMRendering::operationContext(const Frame& frame) {
    FramebufferOperationContext context;
    context.worker = worker_;
    context.shaderLibrary = shaderLibrary_;
    context.targetManager = &targets_;
    context.scratchPool = &frame.workload->scratchTextures;
    context.snapshots = &frame.workload->ramSnapshots;
    return context;
}

// Runs the pairs from first up to but not including last. CPU-side preparation comes first, then
// uploads, then one command list for the whole batch, and finally the readback. The return value
// is the batch's share of render's sum.
uint64_t FramebufferRAMRendering::renderBatch(const Frame& frame, uint32_t first, uint32_t last) {
    Workload& workload = *frame.workload;
    FramebufferManager& framebuffers = *frame.framebuffers;
    const bool firstBatch = batchCount_ == 0;
    ++batchCount_;
    FramebufferOperationContext context = operationContext(frame);
    // All operations of the batch are prepared before its command list is opened below; recordPair
    // records them later in pair order.
    for (uint32_t k = first; k < last; ++k) {
        context.pairIndex = k;
        framebuffers.prepareOperations(context, workload.framebufferPairs[k].startOperations);
        framebuffers.prepareOperations(context, workload.framebufferPairs[k].endOperations);
    }

    for (uint32_t k = first; k < last; ++k) {
        Pair& pair = pairs_[k];
        if (!pair.draws) continue;
        const PreparedPair& prepared = pair.prepared;
        RenderTarget* depth = depthTargetOf(pair);
        const TargetFramebufferKey key{keyOf(prepared.colorFramebuffer, RenderTargetKey::Color),
                                       keyOf(prepared.depthFramebuffer, RenderTargetKey::Depth), 0};
        TargetFramebuffer& target = targetFramebuffers_.getFramebuffer(key, prepared.colorTarget, depth);
        // A pair that draws must have a colour or a depth framebuffer, since the depth one is
        // dereferenced when colour is absent. Where both exist, colour decides the size.
        const Framebuffer& sized =
            prepared.colorFramebuffer != nullptr ? *prepared.colorFramebuffer : *prepared.depthFramebuffer;
        const RenderTarget* scaled = prepared.colorTarget != nullptr ? prepared.colorTarget : depth;
        FramebufferRenderer::PairParams params;
        params.worker = worker_;
        params.targetFramebuffer = &target;
        params.workload = &workload;
        params.pairIndex = k;
        params.fbWidth = sized.width;
        params.fbHeight = sized.height;
        params.targetWidth = scaled->width;
        params.targetHeight = scaled->height;
        params.shaderCache = frame.shaderCache;
        params.ubershadersOnly = frame.ubershadersOnly;
        // Taken before the record is added, so it is the index the new record gets. It can differ
        // from k: if pairs 0 and 2 draw and pair 1 does not, their records lie next to each other.
        pair.recordIndex = renderer_.pairRecordCount();
        renderer_.recordFramebufferPair(params);
    }

    // Waiting comes before the snapshot below, so that the textures just uploaded are part of what
    // the tiles are resolved against.
    if (frame.awaitTextureUploads) frame.awaitTextureUploads();
    // Tiles are read from one array and written to the other by the same index, so the shorter one
    // sets the limit.
    const uint32_t tileCount =
        static_cast<uint32_t>(std::min(workload.drawCallTiles.size(), workload.gpuTiles.size()));
    if (frame.textures != nullptr) {
        renderer_.snapshotTextureCache(*frame.textures);
        if (tileCount > 0) {
            renderer_.resolveTileTextures(workload.drawCallTiles.data(), tileCount, workload.gpuTiles.data(),
                                          &framebuffers, *frame.textures, workload.submissionFrame);
        }
    }
    // The raster passes bind the tiles' buffer whatever they sample: a frame without tiles uploads a
    // neutral one.
    if (workload.gpuTiles.empty()) workload.gpuTiles.emplace_back();
    uploaders_.clear();
    {
        // The upload refers to gpuTiles by pointer, which is why the tiles are resolved, and the
        // neutral one added, before this point.
        BufferUploader::Upload tiles;
        tiles.data = workload.gpuTiles.data();
        tiles.end = workload.gpuTiles.size();
        tiles.stride = sizeof(GPUTile);
        tiles.bufferFlags = ferrin::RenderBufferFlag::STORAGE;
        tiles.buffers = &workload.bufferPairs[Workload::GPUTilePair];
        frame.tileUploader->submit(worker_, {tiles});
        uploaders_.push_back(frame.tileUploader);
    }

    ferrin::RenderCommandList& list = *worker_->commandList;
    list.begin();
    // The list is emptied after its first use, so a target is cleared once per frame and later
    // batches keep what earlier ones drew into it.
    for (RenderTarget* target : clearedTargets_) target->clearColor(worker_);
    clearedTargets_.clear();
    renderer_.uploadFrameParams(worker_, workload);
    // The vertices are turned into screen positions once, by the frame's first batch.
    renderer_.recordUploadCommands(worker_, uploaders_, [&](RenderWorker* worker) {
        if (firstBatch) drawDataStage_.record(worker, *shaderLibrary_, workload.outputBuffers);
    });
    for (uint32_t k = first; k < last; ++k) recordPair(frame, context, k);
    list.end();
    // The recorded commands use the uploaded buffers, so the uploads must be complete before the
    // list is submitted.
    renderer_.waitForUploaders();
    worker_->execute();
    worker_->wait();

    uint64_t written = 0;
    // Visits the same pairs under the same conditions as the recordCopyToRAM calls in recordPair:
    // colour if present, depth only if the pair writes it. Readbacks are matched by order, so a
    // condition changed in one place must be changed in the other.
    for (uint32_t k = first; k < last; ++k) {
        const Pair& pair = pairs_[k];
        if (!pair.draws) continue;
        if (Framebuffer* color = pair.prepared.colorFramebuffer) {
            written += color->readbackToRAM(frame.rdram, frame.rdramSize, color->width, 0, color->height);
        }
        Framebuffer* depth = pair.prepared.depthFramebuffer;
        if (depth != nullptr && workload.framebufferPairs[k].depthWrite) {
            written += depth->readbackToRAM(frame.rdram, frame.rdramSize, depth->width, 0, depth->height);
        }
    }
    return written;
}

// Records one pair: its start operations, the loading of changed rows from guest memory, the pass
// itself, the copies back, then its end operations. The operations are recorded even when the pair
// draws nothing.
void FramebufferRAMRendering::recordPair(const Frame& frame, FramebufferOperationContext& context, uint32_t index) {
    FramebufferManager& framebuffers = *frame.framebuffers;
    const FramebufferPair& pair = frame.workload->framebufferPairs[index];
    context.pairIndex = index;
    framebuffers.recordOperations(context, pair.startOperations);

    const Pair& drawn = pairs_[index];
    if (drawn.draws) {
        const PreparedPair& prepared = drawn.prepared;
        Framebuffer* color = prepared.colorFramebuffer;
        Framebuffer* depth = prepared.depthFramebuffer;
        if (color != nullptr) {
            refreshTarget(frame, *color, *prepared.colorTarget, RenderTarget::Color, pair.colorChanged,
                          pair.colorImage.fmt);
        }
        bool depthUploaded = false;
        if (depth != nullptr) {
            // For a depth clear the change flag of the colour image decides, otherwise that of the
            // depth image.
            const bool changed = pair.isDepthClear ? pair.colorChanged : pair.depthChanged;
            depthUploaded = refreshTarget(frame, *depth, *prepared.depthTarget, RenderTarget::Depth, changed,
                                          Framebuffer::depthFormat);
        }
        // Addressed by the record index stored in renderBatch, as pairs that do not draw have no
        // record.
        renderer_.recordPairBarriers(worker_, drawn.recordIndex);
        // Must come before the copies below, which read the targets as shader inputs.
        makeTargetsReadable(worker_, prepared.colorTarget, depthTargetOf(drawn));
        markPairDrawn(pair, color, depth, depthUploaded, framebuffers.nextTileId());

        const uint32_t seed = static_cast<uint32_t>(frame.workload->submissionFrame);
        // The whole height is copied, not just the drawn area. Colour is written back for each
        // pair that has it, depth only when the pair writes depth, which leaves guest memory alone
        // after mere depth tests.
        if (color != nullptr) {
            color->recordCopyToRAM(worker_, *prepared.colorTarget, 0, color->height, noDither, seed, *shaderLibrary_);
        }
        if (depth != nullptr && pair.depthWrite) {
            depth->recordCopyToRAM(worker_, *prepared.depthTarget, 0, depth->height, noDither, seed, *shaderLibrary_);
        }
    }
    framebuffers.recordOperations(context, pair.endOperations);
}

// Brings the target up to date with guest memory and returns true only if rows were actually
// copied into it. Rows below uploadedRows count as present: with a height of 240 and 200 rows
// uploaded, the 40 rows from row 200 on are loaded.
bool FramebufferRAMRendering::refreshTarget(const Frame& frame, Framebuffer& framebuffer, RenderTarget& target,
                                            uint32_t usage, bool changed, uint8_t fmt) {
    resetTargetContents(worker_, framebuffer, target, targets_, usage, changed, *shaderLibrary_);
    if (framebuffer.uploadedRows >= framebuffer.height) return false;
    const uint32_t rows = framebuffer.height - framebuffer.uploadedRows;
    // Bytes left between the framebuffer's start and the end of guest memory. The comparison comes
    // first because the unsigned subtraction would wrap for an address past the end; such a
    // framebuffer gets 0 and no upload.
    const uint32_t available = framebuffer.address < frame.rdramSize ? frame.rdramSize - framebuffer.address : 0;
    ScratchTexturePair* scratch =
        available == 0 ? nullptr
                       : framebuffer.uploadRAMToScratchTexture(worker_, uploadPool_, usage, fmt,
                                                               frame.rdram + framebuffer.address, available,
                                                               framebuffer.uploadedRows, rows, *shaderLibrary_);
    // The start row is saved before the count moves to the full height. The count moves even when
    // no scratch texture came back, so the same rows are not tried again until something lowers
    // it.
    const uint32_t rowStart = framebuffer.uploadedRows;
    framebuffer.uploadedRows = framebuffer.height;
    if (scratch == nullptr) return false;
    // The scratch textures are only referred to here. They stay reserved until beginBatch resets
    // the pool, which happens after this batch has been executed and waited for.
    const RAMTextureChanges changes{scratch->valueTexture.get(), scratch->changedTexture.get(), scratch->readSet.get()};
    target.copyFromRAMTexture(worker_, changes, framebuffer.width, rows, rowStart, *shaderLibrary_);
    return true;
}

} // namespace Lumara
