/*
 * Renders one frame of a series from the workloads of the current group set, as the renderer the
 * workload queue calls. renderFrame takes the present lock, runs the upload families once and then
 * draws each workload. A workload goes through a sizing pass over its pairs, a second pass that
 * records the renderer's instructions, and finally a command list that uploads, computes, draws
 * and is waited for. Members such as pairs_ and the target lists are scratch state carried between
 * these steps, so the order of the steps matters.
 */
#include "lumara/frame/frame_rendering.h"

#include "ferrin/render_command_list.h"
#include "ferrin/render_query_pool.h"
#include "lumara/frame/first_picture.h"
#include "lumara/frame/render_target_key.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/target_refresh.h"
#include "lumara/frame/view_limits.h"
#include "lumara/frame/view_projection_family.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Lumara {

namespace {

constexpr uint32_t worldOutputs[3] = {Workload::WorldPositions, Workload::WorldNormals, Workload::WorldVelocities};

// The current set was matched against the previous one: its records say what to interpolate.
bool previousSetMatched(const WorkloadQueue::FrameRequest& request) {
    return request.currentGroups->matched && request.previousGroups != nullptr;
}

RenderTargetKey colorKeyOf(const Framebuffer* framebuffer) {
    return framebuffer != nullptr
               ? RenderTargetKey(framebuffer->address, framebuffer->width, framebuffer->siz, RenderTargetKey::Color)
               : RenderTargetKey();
}

RenderTargetKey depthKeyOf(const Framebuffer* framebuffer) {
    return framebuffer != nullptr
               ? RenderTargetKey(framebuffer->address, framebuffer->width, framebuffer->siz, RenderTargetKey::Depth)
               : RenderTargetKey();
}

} // namespace

FrameRendering::FrameRendering(RenderWorker* worker, const ShaderLibrary* shaderLibrary,
                               RendererTextureSource* textures)
    : worker_(worker), shaderLibrary_(shaderLibrary), textures_(textures), renderer_(worker, shaderLibrary),
      drawDataStage_(worker->device), worldStage_(worker->device), targetFramebuffers_(worker->device) {
    // renderFrame makes the same test, so families left without set-up here are not used there.
    if (worker_ != nullptr && worker_->usable()) {
        viewProjectionFamily_.setup(worker_);
        worldTransformFamily_.setup(worker_);
        tileFamily_.setup(worker_);
        lookAtFamily_.setup(worker_);
    }
}

FrameRendering::~FrameRendering() = default;

// The callbacks hold this object's address, so it must stay alive and in place for as long as the
// queue may call them.
void FrameRendering::install(WorkloadQueue& queue) {
    queue.setFrameRenderer(
        [this](WorkloadQueue& q, const WorkloadQueue::FrameRequest& request) { renderFrame(q, request); });
    queue.setTargetRelease([this] { releaseTargets(); });
}

void FrameRendering::releaseTargets() {
    // The framebuffers refer to the targets, so they go before the shared depth target is freed.
    targetFramebuffers_.clear();
    sharedDepth_.reset();
    renderer_.releaseDummyTargets();
}

// A negative index means the frame has no interpolation target. Missing ones are made up to the
// index, so index 2 on an empty list creates three. The returned pointer outlasts later growth of
// the list, because the list holds owning pointers and the targets themselves do not move.
RenderTarget* FrameRendering::interpolationTargetFor(SharedFrameResources& shared,
                                                     const WorkloadQueue::FrameRequest& request) {
    if (request.interpolationTarget < 0) return nullptr;
    const size_t k = static_cast<size_t>(request.interpolationTarget);
    std::lock_guard lock(shared.targetsMutex);
    while (shared.interpolationTargets.size() <= k) {
        // One sample: a multisampled frame is resolved into it, a single-sampled one drawn straight in.
        shared.interpolationTargets.push_back(std::make_unique<RenderTarget>(
            0, RenderTarget::Color, Multisampling().toRender(), shared.renderTargetManager.usesHDR()));
    }
    return shared.interpolationTargets[k].get();
}

// Draws nothing without a usable worker or a current group set. The present lock is held from
// before the uploads to the end of the frame, across the waits for the GPU.
void FrameRendering::renderFrame(WorkloadQueue& queue, const WorkloadQueue::FrameRequest& request) {
    if (worker_ == nullptr || !worker_->usable() || request.currentGroups == nullptr) return;
    SharedFrameResources& shared = *queue.context().sharedResources;
    // The scope releases both locks before presentMutex is taken again for the frame itself.
    if (evictionDue_) {
        // The previous frame's work is done; the present thread may be drawing a target it chose.
        std::scoped_lock locks(shared.showMutex, shared.presentMutex);
        shared.renderTargetManager.evictStale(targetFramebuffers_);
        evictionDue_ = false;
    }
    std::lock_guard presentLock(shared.presentMutex);
    queue.rendererCPUProfiler.start();

    // The families cover the whole group set, so they run before the loop, and each workload then
    // adds their uploaders to its own.
    runUploadFamilies(queue, request);
    shared.framebufferManager.clearRAMTracking();
    RenderTargetManager& targets = shared.renderTargetManager;
    RenderTarget* interpolationTarget = interpolationTargetFor(shared, request);
    // A single-sampled frame can be drawn straight into the interpolation target by substituting
    // it for the target with this key. With two or more samples the substitution is left out and
    // recordPair resolves into it.
    const bool overridden =
        targets.multisampling().sampleCount < 2 && interpolationTarget != nullptr && !request.targetKey.isEmpty();
    if (overridden) targets.setOverride(request.targetKey, interpolationTarget);

    for (uint32_t slot : request.currentGroups->workloadSlots) {
        if (slot >= WorkloadQueue::SlotCount) {
            skip(1);
            continue;
        }
        renderWorkload(queue, request, queue.workloads()[slot], interpolationTarget);
    }

    // Undone under the same condition, or the next frame would still be drawn into this frame's
    // interpolation target.
    if (overridden) targets.removeOverride(request.targetKey);
    renderer_.advanceFrame();
    // The frame's work is done: targets no frame has used for long may go when they take too much.
    targets.advanceFrame();
    // Only noted here; the next call evicts, before it takes any target.
    evictionDue_ = targets.ownedBytes() > RenderTargetManager::memoryBudget;
    queue.rendererCPUProfiler.end();
    queue.rendererCPUProfiler.log();
    queue.rendererCPUProfiler.reset();
}

// Gathers in familyUploaders_ the families that have something to copy for this frame. The list is
// emptied first, so a return without an uploader leaves nothing from the last frame.
void FrameRendering::runUploadFamilies(WorkloadQueue& queue, const WorkloadQueue::FrameRequest& request) {
    familyUploaders_.clear();
    if (viewProjectionFamily_.uploader() == nullptr) return;
    const DrawCallGroupSet& current = *request.currentGroups;
    UploadFamily::Context context;
    context.worker = worker_;
    context.workloads = queue.workloads();
    context.currentGroups = &current;
    context.previousGroups = request.previousGroups;
    context.currentWeight = request.currentWeight;
    context.previousWeight = request.previousWeight;
    context.aspectScale = request.parameters != nullptr ? request.parameters->aspectRatioScale : 1.0f;

    bool camera = false;
    for (uint32_t slot : current.workloadSlots) {
        if (slot < WorkloadQueue::SlotCount) camera |= queue.workloads()[slot].camera.enabled.load();
    }
    const bool matched = previousSetMatched(request);
    // View projections change with interpolation, an aspect scale other than 1 or an enabled
    // camera; with none of these the family is not run.
    if (std::fabs(context.aspectScale - 1.0f) > 1e-6f || matched || camera) {
        prepareViewProjections(viewProjectionFamily_, context);
        viewProjectionFamily_.uploadViewProjections(context);
        // Uploaders with nothing to copy stay out of the list, since each listed one is recorded
        // later.
        if (!viewProjectionFamily_.uploads().empty()) familyUploaders_.push_back(viewProjectionFamily_.uploader());
    }
    if (matched) {
        interpolateWorldTransforms(worldTransformFamily_, context);
        worldTransformFamily_.uploadWorldTransforms(context);
        if (!worldTransformFamily_.uploads().empty()) familyUploaders_.push_back(worldTransformFamily_.uploader());
    }
    // Tiles and look-ats follow their own request flags and not the match of the group sets.
    if (request.tilesChanged) {
        interpolateTiles(tileFamily_, context);
        tileFamily_.uploadTiles(context);
        if (!tileFamily_.uploads().empty()) familyUploaders_.push_back(tileFamily_.uploader());
    }
    if (request.lookAtsPaired) {
        interpolateLookAts(lookAtFamily_, context);
        lookAtFamily_.uploadLookAts(context);
        if (!lookAtFamily_.uploads().empty()) familyUploaders_.push_back(lookAtFamily_.uploader());
    }
}

// Called for sizing and again before recording, because framebuffers dropped in between have to be
// found again. pairs_ must already be long enough for the index.
bool FrameRendering::preparePair(const WorkloadQueue& queue, const WorkloadQueue::FrameRequest& request,
                                 const Workload& workload, uint32_t index, RenderTarget* interpolationTarget) {
    SharedFrameResources& shared = *queue.context().sharedResources;
    Pair& pair = pairs_[index];
    pair.draws = prepareFramebufferPair(workload.framebufferPairs[index], workload.nativeHeight, *request.parameters,
                                        shared.framebufferManager, shared.renderTargetManager, interpolationTarget,
                                        request.targetCount, pair.prepared);
    return pair.draws;
}

// Pairs without a depth target of their own share this one. grew is set on each call and tells the
// caller that framebuffers built on the old size must be dropped.
RenderTarget* FrameRendering::sharedDepthTarget(RenderTargetManager& targets, uint32_t width, uint32_t height,
                                                bool& grew) {
    const ferrin::RenderMultisampling multisampling = targets.multisampling().toRender();
    // A depth target has to match the colour target's sample count, so a changed count means a new
    // one; its framebuffers go first, while the pointer that identifies them is still valid.
    if (sharedDepth_ != nullptr && sharedDepth_->multisampling.sampleCount != multisampling.sampleCount) {
        targetFramebuffers_.removeTarget(sharedDepth_.get());
        sharedDepth_.reset();
    }
    if (sharedDepth_ == nullptr) {
        sharedDepth_ = std::make_unique<RenderTarget>(0, RenderTarget::Depth, multisampling, targets.usesHDR());
    }
    grew = sharedDepth_->resize(worker_, width, height);
    return sharedDepth_.get();
}

void FrameRendering::renderWorkload(WorkloadQueue& queue, const WorkloadQueue::FrameRequest& request,
                                    Workload& workload, RenderTarget* interpolationTarget) {
    SharedFrameResources& shared = *queue.context().sharedResources;
    FramebufferManager& framebuffers = shared.framebufferManager;
    RenderTargetManager& targets = shared.renderTargetManager;

    // With the written sizes back at 0, prepare takes all the vertices again at this frame's
    // weights; left as they were, a workload already processed would yield no new vertices.
    for (uint32_t i = Workload::ScreenPositions; i <= Workload::Colors; ++i)
        workload.outputBuffers[i].written = 0;
    drawDataStage_.prepare(worker_, workload, workload.bufferPairs, workload.outputBuffers, request.previousWeight,
                           request.currentWeight);
    const bool matched = previousSetMatched(request);
    if (matched) {
        for (uint32_t i : worldOutputs) workload.outputBuffers[i].written = 0;
        worldStage_.prepare({worker_, &workload, &workload.bufferPairs, &workload.outputBuffers, request.currentWeight,
                             request.previousWeight});
    }

    resizedTargets_.clear();
    clearedTargets_.clear();
    targetPairs_.clear();
    const uint32_t pairCount = std::min<uint32_t>(workload.pairCount, static_cast<uint32_t>(workload.framebufferPairs.size()));
    if (pairCount < workload.pairCount) skip(workload.pairCount - pairCount);
    const ViewLimits limits = viewLimits(workload);
    const uint32_t drawnPairs = limits.pairCount;
    // Grown but not shrunk; entries past drawnPairs may be left from an earlier workload and are
    // not read.
    if (pairs_.size() < drawnPairs) pairs_.resize(drawnPairs);

    FramebufferOperationContext context;
    context.worker = worker_;
    context.shaderLibrary = shaderLibrary_;
    context.targetManager = &targets;
    context.scratchPool = &workload.scratchTextures;
    context.snapshots = &workload.ramSnapshots;
    context.resolutionScale = {request.parameters->resolutionScale[0], request.parameters->resolutionScale[1], 0.0f,
                               0.0f};
    // Looked up while recording, when the frame holds the texture cache's textures.
    if (textures_ != nullptr) {
        const uint64_t submissionFrame = workload.submissionFrame;
        context.tlutTexture = [this, submissionFrame](uint64_t hash) {
            return textures_->useTMEMTexture(hash, submissionFrame);
        };
    }

    // First pass: every target the frame draws into at its final size, the tile copies sized and made.
    for (uint32_t k = 0; k < drawnPairs; ++k) {
        FramebufferPair& pair = workload.framebufferPairs[k];
        if (preparePair(queue, request, workload, k, interpolationTarget)) {
            const PreparedPair& prepared = pairs_[k].prepared;
            if (prepared.colorFramebuffer != nullptr) prepared.colorFramebuffer->ramCopy.resetUploadHistory();
            if (prepared.depthFramebuffer != nullptr) prepared.depthFramebuffer->ramCopy.resetUploadHistory();
            // A resized colour target counts as having lost its picture: it is cleared later on
            // the command list, and 0 uploaded rows make refreshTarget copy the whole framebuffer
            // from RAM again.
            if (prepared.colorTarget != nullptr &&
                prepared.colorTarget->resize(worker_, prepared.targetWidth, prepared.targetHeight)) {
                resizedTargets_.insert(prepared.colorTarget);
                clearedTargets_.insert(prepared.colorTarget);
                prepared.colorFramebuffer->uploadedRows = 0;
            }
            if (prepared.depthTarget != nullptr) {
                if (prepared.colorTarget != nullptr) targetPairs_.emplace_back(prepared.colorTarget, prepared.depthTarget);
                if (prepared.depthTarget->resize(worker_, prepared.targetWidth, prepared.targetHeight)) {
                    resizedTargets_.insert(prepared.depthTarget);
                    prepared.depthFramebuffer->uploadedRows = 0;
                }
            } else {
                bool grew = false;
                RenderTarget* depth = sharedDepthTarget(targets, prepared.targetWidth, prepared.targetHeight, grew);
                targetPairs_.emplace_back(prepared.colorTarget, depth);
                if (grew) resizedTargets_.insert(depth);
            }
        }
        // Operations are prepared for undrawn pairs too, as recordPair runs them regardless.
        context.pairIndex = k;
        framebuffers.prepareOperations(context, pair.startOperations);
        framebuffers.prepareOperations(context, pair.endOperations);
    }

    // Colour targets have their final sizes only now. If one pair sized both targets to 640x480
    // and a later one raised the colour target to 1280x960, the depth target follows here.
    for (const auto& [color, depth] : targetPairs_) {
        if (color != nullptr && depth->resize(worker_, color->width, color->height)) resizedTargets_.insert(depth);
    }
    // Cached framebuffers still point at the textures from before the resize, so they are dropped
    // and the second pass builds new ones.
    for (RenderTarget* target : resizedTargets_) targetFramebuffers_.removeTarget(target);

    uploaders_.clear();
    if (textures_ != nullptr) {
        // Held until releaseTextures after the GPU wait, so the textures chosen here last as long
        // as the commands that sample them.
        textures_->holdTextures();
        renderer_.snapshotTextureCache(*textures_);
    }
    discardedAddresses_.clear();
    for (uint32_t k = 0; k < drawnPairs; ++k) {
        const std::vector<uint32_t>& discarded = workload.framebufferPairs[k].discardedFramebuffers;
        discardedAddresses_.insert(discardedAddresses_.end(), discarded.begin(), discarded.end());
    }
    // Destroyed after the sizing pass and before the second one, in which preparePair finds or
    // registers afresh those still drawn to.
    framebuffers.destroyFramebuffers(discardedAddresses_);
    snapshotPool_.resetUsage();
    framebuffers.resetCounter();
    renderer_.resetDrawing(worker_, queue.ubershadersVisible.load(), workload.ditherNoiseStrength,
                           targets.multisampling());

    // Second pass: the pairs' instructions. Framebuffers dropped above are registered again.
    const FrameParameters& parameters = *request.parameters;
    // Read once so that all pairs of the workload make the same choice, even if a present happens
    // meanwhile.
    const bool beforeFirstPicture = awaitsFirstPicture(queue.context().presentQueue);
    for (uint32_t l = 0; l < drawnPairs; ++l) {
        // A pair that does not draw gets no renderer record; its draws flag makes recordPair pass
        // over its drawing as well.
        if (!preparePair(queue, request, workload, l, interpolationTarget)) continue;
        Pair& pair = pairs_[l];
        const PreparedPair& prepared = pair.prepared;
        RenderTarget* depth = depthTargetOf(pair);
        const TargetFramebufferKey key{colorKeyOf(prepared.colorFramebuffer), depthKeyOf(prepared.depthFramebuffer),
                                       prepared.targetIndex};
        TargetFramebuffer& target = targetFramebuffers_.getFramebuffer(key, prepared.colorTarget, depth);
        // A pair that draws must have at least one framebuffer; colour gives the size when
        // present, otherwise depth does.
        const Framebuffer& sized =
            prepared.colorFramebuffer != nullptr ? *prepared.colorFramebuffer : *prepared.depthFramebuffer;

        FramebufferRenderer::PairParams params;
        params.worker = worker_;
        params.targetFramebuffer = &target;
        params.workload = &workload;
        params.pairIndex = l;
        params.fbWidth = sized.width;
        params.fbHeight = sized.height;
        const RenderTarget* scaled = prepared.colorTarget != nullptr ? prepared.colorTarget : depth;
        params.targetWidth = scaled->width;
        params.targetHeight = scaled->height;
        params.shaderCache = queue.context().shaderCache;
        params.resolutionScale[0] = prepared.scale.resolutionScale[0];
        params.resolutionScale[1] = prepared.scale.resolutionScale[1];
        params.sourceAspectRatio = parameters.nativeAspectRatio;
        params.targetAspectRatio = parameters.targetAspectRatio;
        params.extensionWeight = parameters.extendedAspectFraction;
        params.horizontalMisalignment = static_cast<float>(prepared.misalignment);
        params.ubershadersOnly = queue.ubershadersOnly.load() || beforeFirstPicture;
        params.postBlendNoise = parameters.postBlendNoise;
        params.postBlendNoiseNegative = parameters.postBlendNoiseNegative;
        params.drawCallBudget = limits.pairDrawCalls[l];
        // Taken before recording, when the count equals the index the new record will get. Undrawn
        // pairs have no record, so with pair 0 skipped pair 1 gets record 0.
        pair.recordIndex = renderer_.pairRecordCount();
        renderer_.recordFramebufferPair(params);
    }

    // The GPU tiles: every tile the draws sample, from its texture or its tile copy.
    const size_t tileRecords = workload.drawCallTiles.size();
    // With 10 tile records and room for 8, 2 go to skip and the first 8 are resolved.
    if (workload.gpuTiles.size() < tileRecords) {
        skip(tileRecords - workload.gpuTiles.size());
    }
    const uint32_t tileCount = static_cast<uint32_t>(std::min(tileRecords, workload.gpuTiles.size()));
    if (tileCount > 0 && textures_ != nullptr) {
        renderer_.resolveTileTextures(workload.drawCallTiles.data(), tileCount, workload.gpuTiles.data(),
                                      &framebuffers, *textures_, workload.submissionFrame);
    }
    // The raster passes bind the tiles' buffer whatever they sample: a frame without tiles uploads a
    // neutral one.
    if (workload.gpuTiles.empty()) workload.gpuTiles.emplace_back();
    BufferUploader* pairUploader = queue.context().pairUploader;
    if (pairUploader != nullptr) {
        BufferUploader::Upload tiles;
        tiles.data = workload.gpuTiles.data();
        tiles.end = workload.gpuTiles.size();
        tiles.stride = sizeof(GPUTile);
        tiles.bufferFlags = ferrin::RenderBufferFlag::STORAGE;
        tiles.buffers = &workload.bufferPairs[Workload::GPUTilePair];
        pairUploader->submit(worker_, {tiles});
        uploaders_.push_back(pairUploader);
    }
    // Matching submitted the vertex and texture-coordinate deltas once for the workload; every frame
    // of its series records their copies.
    BufferUploader* matchingUploader = queue.context().matchingUploader;
    if (request.deltasUploaded && matchingUploader != nullptr) uploaders_.push_back(matchingUploader);
    uploaders_.insert(uploaders_.end(), familyUploaders_.begin(), familyUploaders_.end());

    {
        // The lock covers recording, execution and the wait, so other users of the mutex cannot
        // submit in between.
        std::lock_guard submission(queue.gpuSubmissionMutex());
        ferrin::RenderCommandList& list = *worker_->commandList;
        ferrin::RenderQueryPool* queries = queue.queryPool();
        list.begin();
        // The queries are reset outside any pass: a clear leaves its target's pass open.
        if (queries != nullptr) {
            list.resetQueryPool(queries, 0, 2);
            list.writeTimestamp(queries, 0);
        }
        // Done before the pairs, whose RAM uploads and draws go on top of the cleared colour.
        for (RenderTarget* target : clearedTargets_) target->clearColor(worker_);
        renderer_.uploadFrameParams(worker_, workload);
        // The compute passes run inside the upload step because they read the buffers being
        // uploaded; the callback places them after the copies.
        renderer_.recordUploadCommands(worker_, uploaders_, [&](RenderWorker* worker) {
            drawDataStage_.record(worker, *shaderLibrary_, workload.outputBuffers);
            if (matched) worldStage_.record(worker, *shaderLibrary_, workload.outputBuffers);
        });
        for (uint32_t m = 0; m < drawnPairs; ++m) {
            recordPair(queue, request, workload, m, context, interpolationTarget);
        }
        if (queries != nullptr) list.writeTimestamp(queries, 1);
        list.end();
        // The uploaders may still be filling their buffers while commands are recorded, but the
        // data must be there when the GPU runs them.
        renderer_.waitForUploaders();
        worker_->execute();
        worker_->wait();
    }
    readTimestamps(queue);
    if (textures_ != nullptr) textures_->releaseTextures();
}

// Brings a target up to date before a pair draws: contents are reset where needed, then the rows
// not yet uploaded are copied from the RAM snapshot. The result says whether such a copy was
// recorded, not whether the target was reset.
bool FrameRendering::refreshTarget(const FramebufferOperationContext& context, Framebuffer& framebuffer,
                                   RenderTarget& target, RenderTargetManager& targets, uint32_t usage, bool changed,
                                   uint8_t fmt) {
    resetTargetContents(worker_, framebuffer, target, targets, usage, changed, *shaderLibrary_);
    bool uploaded = false;
    if (framebuffer.uploadedRows < framebuffer.height) {
        // At height 240 with 200 rows uploaded, 40 rows are copied starting at row 200.
        const uint32_t rows = framebuffer.height - framebuffer.uploadedRows;
        if (ScratchTexturePair* scratch =
                framebuffer.uploadRAMSnapshot(worker_, *context.snapshots, snapshotPool_, usage, fmt, context.pairIndex,
                                              framebuffer.uploadedRows, rows, *shaderLibrary_)) {
            const RAMTextureChanges changes{scratch->valueTexture.get(), scratch->changedTexture.get(),
                                            scratch->readSet.get()};
            target.copyFromRAMTexture(worker_, changes, framebuffer.width, rows, framebuffer.uploadedRows,
                                      *shaderLibrary_);
            uploaded = true;
        }
        // Set even when no scratch texture came back, so these rows are not tried again until
        // something lowers the count.
        framebuffer.uploadedRows = framebuffer.height;
    }
    return uploaded;
}

void FrameRendering::recordPair(WorkloadQueue& queue, const WorkloadQueue::FrameRequest& request, Workload& workload,
                                uint32_t index, FramebufferOperationContext& context, RenderTarget* interpolationTarget) {
    SharedFrameResources& shared = *queue.context().sharedResources;
    FramebufferManager& framebuffers = shared.framebufferManager;
    RenderTargetManager& targets = shared.renderTargetManager;
    const FramebufferPair& pair = workload.framebufferPairs[index];
    context.pairIndex = index;
    // Start operations run before and end operations after the drawing, also when the pair itself
    // draws nothing.
    framebuffers.recordOperations(context, pair.startOperations);

    const Pair& drawn = pairs_[index];
    if (drawn.draws) {
        const PreparedPair& prepared = drawn.prepared;
        Framebuffer* color = prepared.colorFramebuffer;
        Framebuffer* depth = prepared.depthFramebuffer;
        if (color != nullptr) {
            refreshTarget(context, *color, *prepared.colorTarget, targets, RenderTarget::Color, pair.colorChanged,
                          pair.colorImage.fmt);
        }
        bool depthUploaded = false;
        if (depth != nullptr) {
            // A depth clear is drawn through the pair's colour image, so that image's changed flag
            // is the one that concerns the depth buffer.
            const bool changed = pair.isDepthClear ? pair.colorChanged : pair.depthChanged;
            depthUploaded = refreshTarget(context, *depth, *prepared.depthTarget, targets, RenderTarget::Depth, changed,
                                          Framebuffer::depthFormat);
        }

        renderer_.recordPairBarriers(worker_, drawn.recordIndex);
        makeTargetsReadable(worker_, prepared.colorTarget, depthTargetOf(drawn));

        // The cast keeps a negative targetPairIndex from matching a pair. The interpolation target
        // first takes the colour target's size, then receives its resolved samples.
        if (static_cast<int32_t>(index) == request.targetPairIndex && targets.multisampling().sampleCount >= 2 &&
            interpolationTarget != nullptr && prepared.colorTarget != nullptr) {
            interpolationTarget->resize(worker_, prepared.colorTarget->width, prepared.colorTarget->height);
            interpolationTarget->resolveFrom(worker_, prepared.colorTarget, *shaderLibrary_);
        }

        markPairDrawn(pair, color, depth, depthUploaded, framebuffers.nextTileId());
    }
    framebuffers.recordOperations(context, pair.endOperations);
}

// Logs the time between the timestamps around the workload's commands, read as nanoseconds: a
// difference of 3500000 logs 3.5.
void FrameRendering::readTimestamps(WorkloadQueue& queue) {
    ferrin::RenderQueryPool* queries = queue.queryPool();
    if (queries == nullptr || queries->getCount() < 2) return;
    queries->queryResults();
    const uint64_t* results = queries->getResults();
    // An end before the start logs 0, as the unsigned subtraction would wrap to a huge value.
    const double milliseconds = results[1] >= results[0] ? static_cast<double>(results[1] - results[0]) / 1e6 : 0.0;
    queue.rendererGPUProfiler.logValue(milliseconds);
}

} // namespace Lumara
