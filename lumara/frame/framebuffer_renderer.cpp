/*
 * Turns a frame's recorded instructions into graphics commands, and owns the descriptor sets,
 * buffer views and placeholder textures those commands use. Textures come first:
 * snapshotTextureCache fixes the slot table, and resolveTileTextures points tiles at its slots and
 * adds slots for tile copies. uploadFrameParams then submits the per-instruction data and writes
 * the descriptors and views, so it has to run after the tiles are resolved and before
 * recordPairBarriers binds them. recordUploadCommands places buffer copies, compute passes and
 * texture transitions ahead of the draws that read their results. resetDrawing empties the
 * instruction list for the next use, after waiting for the uploader that may still read it.
 */
#include "lumara/frame/framebuffer_renderer.h"

#include "ferrin/render_command_list.h"
#include "ferrin/render_device.h"
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/workload.h"

#include <algorithm>
#include <cstdio>

namespace Lumara {

namespace {

// Element strides of the structured buffers bound in updateTextureDescriptors. They follow the CPU
// structs, so a change to a struct's size changes how far the shaders step per element and needs
// the same change on the shader side.
constexpr uint32_t rdpParamsStride = sizeof(RDPParams);
constexpr uint32_t rdpTileStride = sizeof(RDPTile);
constexpr uint32_t gpuTileStride = sizeof(GPUTile);
constexpr uint32_t renderIndicesStride = sizeof(RenderIndices);
constexpr uint32_t renderParamsStride = sizeof(ShaderDescription);

// A pair without a destination buffer leaves the descriptor as it was. Otherwise the view starts
// at element 0 and spans the allocated size, which may be more than the data in use.
void bindStructured(ferrin::RenderDescriptorSet* set, uint32_t index, const BufferPair& pair, uint32_t stride) {
    if (pair.destinationBuffer == nullptr) {
        return;
    }
    const ferrin::RenderBufferStructuredView view{stride, 0};
    set->setBuffer(index, pair.destinationBuffer.get(), pair.allocatedSize, &view, nullptr);
}

} // namespace

FramebufferRenderer::FramebufferRenderer(RenderWorker* worker, const ShaderLibrary* shaderLibrary)
    : shaderLibrary_(shaderLibrary), slotLimit_(worker->device->getCapabilities().maxBoundlessTextures) {
    bufferUploader_ = std::make_unique<BufferUploader>(worker->device);
    commonSet_ = std::make_unique<RasterCommonDescriptorSet>(worker->device, *shaderLibrary,
                                                             worker->device->getCapabilities().raytracing);
    // Slot number and bytes per vertex. fillBufferViews sizes its vertex views with the same 16, 8
    // and 16, so the two places have to change together.
    inputSlots_[0] = {0, 16};
    inputSlots_[1] = {1, 8};
    inputSlots_[2] = {2, 16};
}

FramebufferRenderer::~FramebufferRenderer() {
    releaseDummyTargets();
    pairRecords_.clear();
    vertexTestSet_.reset();
    textureArraySet_.reset();
    commonSet_.reset();
    bufferUploader_.reset();
}

// Must run before new instructions are recorded. The frame parameters are just stored here and
// reach the GPU with uploadFrameParams.
void FramebufferRenderer::resetDrawing(RenderWorker* worker, bool viewUbershaders, float ditherNoiseStrength,
                                       const Multisampling& multisampling) {
    // The uploader may still be copying the arrays this empties (a caller that did not wait).
    bufferUploader_->wait();
    instructions_.clear();
    renderIndices_.clear();
    recordedUploaders_.clear();
    frameParams_.viewUbershaders = viewUbershaders ? 1 : 0;
    frameParams_.ditherNoiseStrength = ditherNoiseStrength;
    // Only the count goes back to zero; the entries of pairRecords_ stay allocated.
    pairRecordCount_ = 0;
    createDummies(worker, multisampling);
}

// Makes the 4x4 placeholder colour and depth textures on first use. Existing ones are kept
// whatever `multisampling` says, so a new sample count takes effect only after
// releaseDummyTargets.
void FramebufferRenderer::createDummies(RenderWorker* worker, const Multisampling& multisampling) {
    const auto make = [&](ferrin::RenderFormat format, uint32_t flags, const char* name,
                          std::unique_ptr<ferrin::RenderTexture>& texture,
                          std::unique_ptr<ferrin::RenderTextureView>& view, bool& ready) {
        if (texture != nullptr) {
            return;
        }
        ferrin::RenderTextureDesc desc;
        desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
        desc.width = 4;
        desc.height = 4;
        desc.multisampling = multisampling.toRender();
        desc.format = format;
        desc.flags = flags;
        texture = worker->device->createTexture(desc);
        // A failed creation leaves texture and view null; recordUploadCommands checks for that,
        // and the next call tries again.
        if (texture == nullptr) {
            return;
        }
        texture->setName(name);
        view = texture->createTextureView({format, ferrin::RenderTextureViewDimension::TEXTURE_2D});
        // A new texture has not been put into its read layout yet; recordUploadCommands does that
        // once and sets the flag.
        ready = false;
    };
    make(RenderTarget::colorBufferFormat(shaderLibrary_->usesHDR), ferrin::RenderTextureFlag::RENDER_TARGET,
         "Framebuffer Renderer Color Dummy", dummyColorTexture_, dummyColorView_, dummyColorReady_);
    make(RenderTarget::depthBufferFormat, ferrin::RenderTextureFlag::DEPTH_TARGET,
         "Framebuffer Renderer Depth Dummy", dummyDepthTexture_, dummyDepthView_, dummyDepthReady_);
}

// Views go before the textures they were made from. The ready flags are cleared too, so that
// textures created later get their first layout transition.
void FramebufferRenderer::releaseDummyTargets() {
    dummyColorView_.reset();
    dummyDepthView_.reset();
    dummyColorTexture_.reset();
    dummyDepthTexture_.reset();
    dummyColorReady_ = false;
    dummyDepthReady_ = false;
}

// Starts a new slot table. New slots are numbered from the snapshot's size upwards, and the tile
// copy writes and barriers gathered for the previous table are dropped, so this has to come before
// resolveTileTextures.
void FramebufferRenderer::snapshotTextureCache(RendererTextureSource& source) {
    source.snapshot(snapshot_);
    textureSlotCount_ = static_cast<uint32_t>(snapshot_.slots.size());
    slotWrites_.clear();
    slotBarriers_.clear();
}

// Keeps a tile's index within what the device can bind. A limit of 0 turns the check off; with a
// limit of 1024, slot 1023 passes and slot 1024 becomes 0. The message is printed once per
// renderer, not once per tile.
uint32_t FramebufferRenderer::checkedSlot(uint32_t slot) {
    if (slotLimit_ == 0 || slot < slotLimit_) {
        return slot;
    }
    if (!slotLimitLogged_) {
        std::fprintf(stderr, "Lumara: texture slot %u is beyond the %u the device can bind; slot 0 is sampled\n", slot,
                     slotLimit_);
        slotLimitLogged_ = true;
    }
    return 0;
}

// Reuses the snapshot's free slots from the back of the list before growing the table. With 10
// slots of which 3 and 7 are free, listed in that order, successive calls give 7, 3, 10 and 11.
uint32_t FramebufferRenderer::allocateTextureSlot() {
    if (!snapshot_.freeSlots.empty()) {
        const uint32_t slot = snapshot_.freeSlots.back();
        snapshot_.freeSlots.pop_back();
        return slot;
    }
    return textureSlotCount_++;
}

// Only reserves the slot: the descriptor is written by updateTextureDescriptors and the layout
// transition is recorded by recordUploadCommands. Each call takes a new slot, even for a texture
// that was added before.
uint32_t FramebufferRenderer::addTileCopyTexture(ferrin::RenderTexture* texture) {
    const uint32_t slot = allocateTextureSlot();
    slotWrites_.push_back({texture, slot});
    slotBarriers_.push_back({texture, ferrin::RenderTextureLayout::SHADER_READ});
    return slot;
}

// gpuTiles runs parallel to loadRecords, and entries whose record is not valid are left untouched.
// Tile copies are looked up in the framebuffer manager; the other textures come from the source in
// one call.
void FramebufferRenderer::resolveTileTextures(const DrawCallTile* loadRecords, uint32_t count, GPUTile* gpuTiles,
                                              const FramebufferManager* framebufferManager,
                                              RendererTextureSource& source, uint64_t submissionFrame) {
    // The source is asked once for every texture the tiles sample, in tile order.
    useHashes_.clear();
    // This condition has to select exactly the records that reach the `nextUse` step in the loop
    // below. If the two differed, every later tile would take the scale, slot and size of another
    // tile's texture.
    for (uint32_t i = 0; i < count; ++i) {
        if (loadRecords[i].valid == 1 && loadRecords[i].fromTileCopy == 0) useHashes_.push_back(loadRecords[i].texture);
    }
    uses_.resize(useHashes_.size());
    source.useTextures(useHashes_.data(), static_cast<uint32_t>(useHashes_.size()), submissionFrame, uses_.data());
    const TextureUse* nextUse = uses_.data();

    for (uint32_t i = 0; i < count; ++i) {
        const DrawCallTile& record = loadRecords[i];
        if (record.valid != 1) {
            continue;
        }
        GPUTile& tile = gpuTiles[i];
        if (record.fromTileCopy != 0) {
            const TileCopy* copy =
                framebufferManager != nullptr ? framebufferManager->findTileCopy(record.texture) : nullptr;
            // A copy that cannot be found takes no slot and leaves the tile as it came in. The
            // answers from the source stay aligned, since tile copies were not counted among them.
            if (copy == nullptr || copy->texture == nullptr) {
                continue;
            }
            // The scale is the copy's real size over the size the record expects. A copy 640 wide
            // for a recorded width of 320 gives 2.0; a recorded width of 0 falls back to the
            // copy's own width and gives 1.0. ulScale follows it per axis only where the copy asks
            // for that, and is 1.0 otherwise.
            const float recordWidth = record.tileCopyWidth != 0 ? float(record.tileCopyWidth) : float(copy->width);
            const float recordHeight =
                record.tileCopyHeight != 0 ? float(record.tileCopyHeight) : float(copy->height);
            tile.tcScale[0] = float(copy->width) / recordWidth;
            tile.tcScale[1] = float(copy->height) / recordHeight;
            tile.ulScale[0] = copy->ulScale[0] ? tile.tcScale[0] : 1.0f;
            tile.ulScale[1] = copy->ulScale[1] ? tile.tcScale[1] : 1.0f;
            std::copy(std::begin(copy->texelShift), std::end(copy->texelShift), tile.texelShift);
            std::copy(std::begin(copy->texelMask), std::end(copy->texelMask), tile.texelMask);
            tile.textureIndex = checkedSlot(addTileCopyTexture(copy->texture.get()));
            tile.textureDimensions[0] = float(copy->textureWidth);
            tile.textureDimensions[1] = float(copy->textureHeight);
            tile.textureDimensions[2] = 1.0f;
            // A copy is read at the target's resolution; the record's reinterpretation byte clears
            // the plain-copy bit.
            tile.flags = (tile.flags & ~0x1Fu) | ((record.reinterpret & 1u) ^ 7u);
            continue;
        }
        // Answers come back in the order of useHashes_, so one step per ordinary texture keeps
        // tile and answer together.
        const TextureUse& use = *nextUse++;
        tile.tcScale[0] = use.scale[0];
        tile.tcScale[1] = use.scale[1];
        tile.ulScale[0] = use.scale[0];
        tile.ulScale[1] = use.scale[1];
        // Zero shift and a full mask are the neutral values. They are written explicitly because
        // the tile may still hold those of a tile copy.
        tile.texelShift[0] = tile.texelShift[1] = 0;
        tile.texelMask[0] = tile.texelMask[1] = 0xFFFFFFFFu;
        tile.textureIndex = checkedSlot(use.index);
        std::copy(use.dimensions.begin(), use.dimensions.end(), tile.textureDimensions);
        // The low six bits are rebuilt from nothing, so no flag of an earlier texture lingers,
        // while the higher bits keep what the caller put there. The own-resolution and raw TMEM
        // flags exclude each other, as both depend on hasReplacement.
        uint32_t flags = tile.flags & ~0x3Fu;
        flags |= use.hasReplacement ? GPUTile::ownResolutionFlag : 0u;
        // A tile that can read past what TMEM holds samples the raw TMEM bytes, which the shaders
        // decode as they sample; a replacement is always a decoded image.
        flags |= !use.hasReplacement && record.exceedsTMEM != 0 ? GPUTile::rawTMEMFlag : 0u;
        flags |= use.hasMipmaps ? GPUTile::mipmapsFlag : 0u;
        flags |= use.halfShift ? GPUTile::halfShiftFlag : 0u;
        tile.flags = flags;
    }
}

// Rebuilds the vertex and index views from the workload's current buffers. The views hold plain
// pointers, so they are good only as long as those buffers are not replaced.
void FramebufferRenderer::fillBufferViews(Workload& workload) {
    const uint64_t vertexCount = workload.vertexCount();
    const uint32_t strides[3] = {16, 8, 16};
    for (uint32_t i = 0; i < 3; ++i) {
        const Workload::OutputBuffer& output = workload.outputBuffers[i];
        // The size covers the vertices in use, not the buffer's capacity: 100 vertices give 1600,
        // 800 and 1600 bytes.
        rspVertexViews_[i] = {{output.buffer.get(), 0}, static_cast<uint32_t>(vertexCount * strides[i])};
    }
    // rectPositions holds four values per vertex, so 24 values are 6 vertices, or two triangles.
    const uint64_t rawVertexCount = workload.rectPositions.size() / 4;
    for (uint32_t i = 0; i < 3; ++i) {
        const BufferPair& pair = workload.bufferPairs[27 + i];
        rawVertexViews_[i] = {{pair.destinationBuffer.get(), 0}, static_cast<uint32_t>(rawVertexCount * strides[i])};
    }
    indexView_ = {{workload.bufferPairs[11].destinationBuffer.get(), 0},
                  static_cast<uint32_t>(workload.faceIndices.size() * 4), ferrin::RenderFormat::R32_UINT};
    // This buffer is written by the vertex test on the GPU and read by draws flagged
    // InstructionInSection. Its view spans the whole capacity, unlike the view of the uploaded
    // indices above.
    const Workload::OutputBuffer& compacted = workload.outputBuffers[Workload::FaceIndices];
    vertexTestIndexBuffer_ = compacted.buffer.get();
    vertexTestIndexView_ = {{vertexTestIndexBuffer_, 0}, static_cast<uint32_t>(compacted.capacity),
                            ferrin::RenderFormat::R32_UINT};
}

// The batch refers to renderIndices_ and frameParams_ in place, so neither may change until the
// uploader has been waited for, which resetDrawing does first.
void FramebufferRenderer::uploadFrameParams(RenderWorker* worker, Workload& workload) {
    std::vector<BufferUploader::Upload> batch(2);
    batch[0].data = renderIndices_.data();
    batch[0].first = 0;
    batch[0].end = renderIndices_.size();
    batch[0].stride = sizeof(RenderIndices);
    batch[0].bufferFlags = ferrin::RenderBufferFlag::STORAGE;
    batch[0].buffers = &renderIndicesBuffers_;
    batch[1].data = &frameParams_;
    batch[1].first = 0;
    batch[1].end = 1;
    batch[1].stride = sizeof(FrameParams);
    batch[1].bufferFlags = ferrin::RenderBufferFlag::CONSTANT;
    batch[1].buffers = &frameParamsBuffers_;
    bufferUploader_->submit(worker, batch);
    // The workload's buffers are final only once its draw data was submitted, which may come after
    // the pairs were recorded.
    fillBufferViews(workload);
    // The descriptors are written after the submission, so that a buffer it creates or replaces is
    // the one that gets bound.
    updateTextureDescriptors(worker, workload);
    updateVertexTestDescriptors(worker, workload);
}

// Writes only the texture descriptors that changed. slotContents_ holds the version last written
// for each slot, and 0 means that the slot has to be written again, which works as long as
// occupied slots carry versions other than 0.
void FramebufferRenderer::updateTextureDescriptors(RenderWorker* worker, Workload& workload) {
    const bool haveSet = textureArraySet_ != nullptr;
    // A new array starts without any descriptors, so the remembered versions are forgotten and the
    // slot loop below fills it from the start.
    if (textureArrayNeedsGrowth(haveSet, haveSet ? textureArraySet_->capacity : 0, textureSlotCount_)) {
        textureArraySet_ = std::make_unique<TextureArrayDescriptorSet>(worker->device,
                                                                       textureArrayCapacity(textureSlotCount_));
        slotContents_.clear();
        slotContentsVersion_ = 0;
        slotContentsMode_ = snapshot_.replacementsEnabled;
    }
    // Switching replacements on or off changes which texture a slot shows without changing the
    // slot's version, so the versions cannot be relied on here and all slots are written again.
    if (slotContentsMode_ != snapshot_.replacementsEnabled) {
        slotContents_.clear();
        slotContentsVersion_ = 0;
        slotContentsMode_ = snapshot_.replacementsEnabled;
    }

    ferrin::RenderDescriptorSet* common = commonSet_->get();
    if (common != nullptr) {
        if (frameParamsBuffers_.destinationBuffer != nullptr) {
            common->setBuffer(commonSet_->FrParams, frameParamsBuffers_.destinationBuffer.get(), sizeof(FrameParams),
                              nullptr, nullptr);
        }
        bindStructured(common, commonSet_->instanceRDPParams, workload.bufferPairs[13], rdpParamsStride);
        bindStructured(common, commonSet_->RDPTiles, workload.bufferPairs[17], rdpTileStride);
        bindStructured(common, commonSet_->GPUTiles, workload.bufferPairs[18], gpuTileStride);
        bindStructured(common, commonSet_->instanceRenderIndices, renderIndicesBuffers_, renderIndicesStride);
        bindStructured(common, commonSet_->DynamicRenderParams, workload.bufferPairs[16], renderParamsStride);
    }

    // Slots that are new to the list start at 0, meaning not written. The length includes slots
    // added for tile copies, so it is at least snapshot_.slots.size() and the indexing below stays
    // in range.
    slotContents_.resize(textureSlotCount_, 0);
    ferrin::RenderDescriptorSet* arrays = textureArraySet_->get();
    const uint32_t capacity = textureArraySet_->capacity;
    // An unchanged map version means no slot of the snapshot changed, and the whole walk is
    // skipped.
    if (snapshot_.mapVersion != slotContentsVersion_) {
        for (uint32_t i = 0; i < snapshot_.slots.size(); ++i) {
            const TextureSlotSnapshot& slot = snapshot_.slots[i];
            if (slot.version == slotContents_[i]) {
                continue;
            }
            // The version is noted before the slot is examined, so an empty slot is not looked at
            // again until its version changes.
            slotContents_[i] = slot.version;
            if (!slot.occupied || arrays == nullptr || i >= capacity) {
                continue;
            }
            // The decoded texture is preferred and the raw TMEM texture stands in when there is
            // none. A replacement overrides both, but only while replacements are enabled.
            ferrin::RenderTexture* texture = slot.texture != nullptr ? slot.texture : slot.tmem;
            if (snapshot_.replacementsEnabled && slot.replacement != nullptr) {
                texture = slot.replacement;
            }
            if (texture != nullptr) {
                arrays->setTexture(textureArraySet_->gTextures + i, texture, ferrin::RenderTextureLayout::SHADER_READ,
                                   nullptr);
            }
        }
        slotContentsVersion_ = snapshot_.mapVersion;
    }
    // Runs after the snapshot's slots, so a tile copy that took over a free slot has the last word
    // on its descriptor. Setting the version to 0 makes the slot count as changed when the
    // source's texture next appears there.
    for (const SlotWrite& write : slotWrites_) {
        if (arrays != nullptr && write.slot < capacity) {
            arrays->setTexture(textureArraySet_->gTextures + write.slot, write.texture,
                               ferrin::RenderTextureLayout::SHADER_READ, nullptr);
        }
        if (write.slot < slotContents_.size()) {
            slotContents_[write.slot] = 0;
        }
    }
}

// The set is created once, and its buffers are bound again on each call. The test reads the same
// index buffer that indexView_ draws from and writes the one behind vertexTestIndexView_, so its
// source stays intact.
void FramebufferRenderer::updateVertexTestDescriptors(RenderWorker* worker, Workload& workload) {
    if (vertexTestSet_ == nullptr) {
        vertexTestSet_ = std::make_unique<PairBufferDescriptorSet>(worker->device);
    }
    ferrin::RenderDescriptorSet* set = vertexTestSet_->get();
    if (set == nullptr) {
        return;
    }
    const Workload::OutputBuffer& screen = workload.outputBuffers[Workload::ScreenPositions];
    if (screen.buffer != nullptr) {
        const ferrin::RenderBufferStructuredView view{16, 0};
        set->setBuffer(vertexTestSet_->screenPos, screen.buffer.get(), screen.capacity, &view, nullptr);
    }
    bindStructured(set, vertexTestSet_->srcFaceIndices, workload.bufferPairs[11], 4);
    const Workload::OutputBuffer& compacted = workload.outputBuffers[Workload::FaceIndices];
    if (compacted.buffer != nullptr) {
        const ferrin::RenderBufferStructuredView view{4, 0};
        set->setBuffer(vertexTestSet_->dstFaceIndices, compacted.buffer.get(), compacted.capacity, &view, nullptr);
    }
}

// Must be recorded ahead of the pairs' draws. Uploaders go through each phase together: all
// barriers, then all copies, then the barriers that follow them.
void FramebufferRenderer::recordUploadCommands(RenderWorker* worker, const std::vector<BufferUploader*>& uploaders,
                                               const std::function<void(RenderWorker*)>& computePasses) {
    ferrin::RenderCommandList* list = worker->commandList.get();
    const uint32_t readStages = ferrin::RenderBarrierStage::GRAPHICS | ferrin::RenderBarrierStage::COMPUTE;
    // The flag is set when the transition is recorded, not when it is executed, so the command
    // list has to be submitted for the flag to be true.
    if (!dummyColorReady_ && dummyColorTexture_ != nullptr) {
        const ferrin::RenderTextureBarrier barrier{dummyColorTexture_.get(), ferrin::RenderTextureLayout::SHADER_READ};
        list->barriers(readStages, nullptr, 0, &barrier, 1);
        dummyColorReady_ = true;
    }
    if (!dummyDepthReady_ && dummyDepthTexture_ != nullptr) {
        const ferrin::RenderTextureBarrier barrier{dummyDepthTexture_.get(), ferrin::RenderTextureLayout::DEPTH_READ};
        list->barriers(readStages, nullptr, 0, &barrier, 1);
        dummyDepthReady_ = true;
    }
    for (BufferUploader* uploader : uploaders) uploader->commandListBeforeBarriers(worker);
    bufferUploader_->commandListBeforeBarriers(worker);
    for (BufferUploader* uploader : uploaders) uploader->commandListCopyResources(worker);
    bufferUploader_->commandListCopyResources(worker);
    for (BufferUploader* uploader : uploaders) uploader->commandListAfterBarriers(worker);
    // The passes run after the given uploaders' closing barriers but before this renderer's own,
    // so they can read the workload's uploaded data but not the render indices or frame
    // parameters.
    if (computePasses) {
        computePasses(worker);
    }
    bufferUploader_->commandListAfterBarriers(worker);
    // Kept for waitForUploaders, so the uploaders have to stay alive until that call or the next
    // resetDrawing.
    recordedUploaders_ = uploaders;
    if (!slotBarriers_.empty()) {
        list->barriers(readStages, nullptr, 0, slotBarriers_.data(), static_cast<uint32_t>(slotBarriers_.size()));
    }
}

// Waits for this renderer's uploader and for those given to the last recordUploadCommands. After
// resetDrawing the second list is empty.
void FramebufferRenderer::waitForUploaders() {
    bufferUploader_->wait();
    for (BufferUploader* uploader : recordedUploaders_) uploader->wait();
}

// Moves the depth target between its read and write layouts and binds the matching framebuffer, in
// either direction. True means a switch took place, and the caller then has to bind set 3 again
// for the new mode. Without a depth target or a read framebuffer nothing happens and `current`
// stays as it is.
bool FramebufferRenderer::setDepthRead(RenderWorker* worker, const TargetFramebuffer& target, DepthMode wanted,
                                       DepthMode& current) {
    if (wanted == current || target.depthTarget == nullptr || target.depthRead == nullptr) {
        return false;
    }
    const ferrin::RenderTextureBarrier barrier{target.depthTarget->texture.get(),
                                               wanted == DepthMode::Read ? ferrin::RenderTextureLayout::DEPTH_READ
                                                                         : ferrin::RenderTextureLayout::DEPTH_WRITE};
    worker->commandList->barriers(ferrin::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
    worker->commandList->setFramebuffer(wanted == DepthMode::Read ? target.depthRead.get() : target.depthWrite.get());
    current = wanted;
    return true;
}

// Records the whole pair, not just its barriers: target transitions, framebuffer, then each
// instruction group in the order of record.groups.
void FramebufferRenderer::recordPairBarriers(RenderWorker* worker, uint32_t index) {
    PairRecord& record = *pairRecords_[index];
    const TargetFramebuffer& target = *record.targetFramebuffer;
    // Kept between calls for its storage; it is emptied first, so nothing carries over from
    // another pair.
    thread_local std::vector<ferrin::RenderTextureBarrier> barriers;
    barriers.clear();
    if (target.colorTarget != nullptr) {
        barriers.push_back({target.colorTarget->texture.get(), ferrin::RenderTextureLayout::COLOR_WRITE});
    }
    // Puts the depth target back into the write layout even if an earlier pair left it readable,
    // which is what the starting mode below assumes.
    if (target.depthTarget != nullptr) {
        barriers.push_back({target.depthTarget->texture.get(), ferrin::RenderTextureLayout::DEPTH_WRITE});
    }
    ferrin::RenderCommandList* list = worker->commandList.get();
    if (!barriers.empty()) {
        list->barriers(ferrin::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(),
                       static_cast<uint32_t>(barriers.size()));
    }
    // The mode is passed by reference through all groups, so each group starts from the depth
    // layout that the one before it left.
    DepthMode mode = DepthMode::Write;
    list->setFramebuffer(target.depthWrite.get());
    for (uint32_t group : record.groups) {
        recordInstructions(worker, record, record.instructionLists[group], mode);
    }
    // Both targets are marked, whether or not an instruction drew to them.
    if (target.colorTarget != nullptr) target.colorTarget->markDirty();
    if (target.depthTarget != nullptr) target.depthTarget->markDirty();
}

// Binds everything the draws share apart from pipeline, buffers and scissor. The layout comes
// first because the sets are bound against it. Used at the start of a group and again after a
// compute pass.
void FramebufferRenderer::bindGraphicsState(RenderWorker* worker, const PairRecord& record, DepthMode mode) {
    ferrin::RenderCommandList* list = worker->commandList.get();
    list->setGraphicsPipelineLayout(uberPipelineLayout_);
    list->setGraphicsDescriptorSet(commonSet_->get(), 0);
    // Present once uploadFrameParams ran, as the frame's order requires.
    if (textureArraySet_ != nullptr) {
        list->setGraphicsDescriptorSet(textureArraySet_->get(), 1);
        list->setGraphicsDescriptorSet(textureArraySet_->get(), 2);
    }
    // The depth set has to match the layout the depth target is in, so it is chosen by the current
    // mode.
    list->setGraphicsDescriptorSet(mode == DepthMode::Read ? record.depthReadSet->get() : record.depthWriteSet->get(),
                                   3);
    list->setViewports(&record.viewport, 1);
}

// Clears the colour target when the pair has one and the depth target otherwise, to the
// instruction's fill value.
void FramebufferRenderer::recordClear(RenderWorker* worker, const TargetFramebuffer& target,
                                      const Instruction& instruction) {
    ferrin::RenderCommandList* list = worker->commandList.get();
    const RenderTarget* sized = target.colorTarget != nullptr ? target.colorTarget : target.depthTarget;
    if (sized == nullptr) {
        return;
    }
    // A clear may only touch the framebuffer: rectangles reaching past the target (a fill wider than
    // the image, or placed for a wider aspect) are cut to it.
    const auto inside = [sized](const ferrin::RenderRect& r) {
        return ferrin::RenderRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, int32_t(sized->width)),
                                  std::min(r.bottom, int32_t(sized->height))};
    };
    const auto empty = [](const ferrin::RenderRect& r) { return r.left >= r.right || r.top >= r.bottom; };
    // On a 320x240 target, a rectangle from -10 to 400 across and 0 to 240 down becomes 0 to 320
    // by 0 to 240. One that lies wholly outside ends up with left >= right or top >= bottom and is
    // dropped.
    const ferrin::RenderRect rect = inside(instruction.clearRect);
    if (empty(rect)) {
        return;
    }
    // Right and bottom are exclusive, so equality with the size means full coverage. The clear is
    // then issued without a rectangle, which clears the whole attachment.
    const bool whole =
        rect.left == 0 && rect.top == 0 && rect.right == int32_t(sized->width) && rect.bottom == int32_t(sized->height);
    const ferrin::RenderRect* rects = whole ? nullptr : &rect;
    const uint32_t rectCount = whole ? 0 : 1;
    const std::array<float, 4>& v = instruction.fillValue;
    if (target.colorTarget != nullptr) {
        // With a second rectangle, the first is cleared to opaque black and the fill value goes
        // into the second on top of it, so the order of the two clears matters.
        if (instruction.hasSecondClearRect) {
            list->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f}, rects, rectCount);
            const ferrin::RenderRect second = inside(instruction.secondClearRect);
            if (!empty(second)) {
                list->clearColor(0, {v[0], v[1], v[2], v[3]}, &second, 1);
            }
        } else {
            list->clearColor(0, {v[0], v[1], v[2], v[3]}, rects, rectCount);
        }
    } else {
        // Only depth is cleared, not stencil, and the depth is the first component of the fill
        // value.
        list->clearDepth(true, false, v[0], 0, rects, rectCount);
    }
}

// `list` holds positions in instructions_. State is sent to the command list only when it differs
// from what was last set, and `mode` carries the depth layout in and out.
void FramebufferRenderer::recordInstructions(RenderWorker* worker, const PairRecord& record,
                                             const std::vector<uint32_t>& list, DepthMode& mode) {
    const TargetFramebuffer& target = *record.targetFramebuffer;
    ferrin::RenderCommandList* commands = worker->commandList.get();
    const bool hasColor = target.colorTarget != nullptr;
    if (hasColor) {
        bindGraphicsState(worker, record, mode);
    }
    // What the command list currently has bound. The starting values match no draw, so the first
    // draw sets everything; code that disturbs the bindings has to reset these as well.
    const ferrin::RenderPipeline* lastPipeline = nullptr;
    InstructionType lastKind = InstructionType::None;
    int lastIndexChoice = -1;
    bool haveScissor = false;
    ferrin::RenderRect lastScissor;
    const auto rebindSet3 = [&]() {
        commands->setGraphicsDescriptorSet(
            mode == DepthMode::Read ? record.depthReadSet->get() : record.depthWriteSet->get(), 3);
    };
    for (std::size_t position = 0; position < list.size(); ++position) {
        const uint32_t index = list[position];
        const Instruction& instruction = instructions_[index];
        switch (instruction.type) {
        case InstructionType::DrawIndexed:
        case InstructionType::DrawRaw:
        case InstructionType::DrawRect: {
            // The raster pipelines draw into a colour attachment, which a pair without a colour
            // target lacks.
            if (!hasColor) {
                break;
            }
            const bool indexed = instruction.type == InstructionType::DrawIndexed;
            const int indexChoice = (instruction.flags & InstructionInSection) != 0 ? 1 : 0;
            // Indexed draws also rebind when they move between the uploaded indices and those the
            // vertex test wrote, since both have the same instruction type.
            if (instruction.type != lastKind || (indexed && indexChoice != lastIndexChoice)) {
                if (indexed) {
                    commands->setVertexBuffers(0, rspVertexViews_, 3, inputSlots_);
                    commands->setIndexBuffer(indexChoice != 0 ? &vertexTestIndexView_ : &indexView_);
                    lastIndexChoice = indexChoice;
                } else {
                    commands->setVertexBuffers(0, rawVertexViews_, 3, inputSlots_);
                    lastIndexChoice = -1;
                }
                lastKind = instruction.type;
            }
            // Checked before the depth mode is touched, so a draw that covers nothing causes no
            // layout switch. The buffers bound above stay valid for the next draw.
            if (scissorIsEmpty(instruction.scissor)) {
                break;
            }
            // The switch has to come before the draw's other state, and set 3 must follow it: the
            // set bound until now describes the depth target in its former layout.
            if (setDepthRead(worker, target, depthModeForDraw(instruction.description.omL, mode), mode)) {
                rebindSet3();
            }
            const ferrin::RenderRect& s = instruction.scissor;
            if (!haveScissor || s.left != lastScissor.left || s.top != lastScissor.top || s.right != lastScissor.right ||
                s.bottom != lastScissor.bottom) {
                commands->setScissors(&s, 1);
                lastScissor = s;
                haveScissor = true;
            }
            if (instruction.pipeline != lastPipeline) {
                commands->setPipeline(instruction.pipeline);
                lastPipeline = instruction.pipeline;
            }
            RasterParams params;
            // This is the position in instructions_, not in `list`, so it stays right whichever
            // group the draw belongs to. The shaders use it to find the draw's entry in the render
            // indices buffer.
            params.renderIndex = index;
            params.screenScale[0] = instruction.screenScale[0];
            params.screenScale[1] = instruction.screenScale[1];
            params.screenOffset[0] = instruction.screenOffset[0];
            params.screenOffset[1] = instruction.screenOffset[1];
            commands->setGraphicsPushConstants(0, &params, 0, sizeof(params));
            const auto draw = [&]() {
                // `first` counts indices for an indexed draw and vertices for the others. Two
                // triangles starting at 12 use elements 12 to 17.
                if (indexed) {
                    commands->drawIndexedInstanced(3 * instruction.triangleCount, 1, instruction.first, 0, 0);
                } else {
                    commands->drawInstanced(3 * instruction.triangleCount, 1, instruction.first, 0);
                }
            };
            draw();
            // Noise repeats the same geometry with the same push constants: once with the third
            // noise pipeline for the negative case, otherwise once each with the first and second,
            // making three draws in all.
            if ((instruction.flags & InstructionNoise) != 0) {
                if ((instruction.flags & InstructionNoiseNegative) != 0) {
                    commands->setPipeline(noisePipelines_[2]);
                } else {
                    commands->setPipeline(noisePipelines_[0]);
                    draw();
                    commands->setPipeline(noisePipelines_[1]);
                }
                draw();
                // A noise pipeline is bound now, so the next draw must set its own even if it
                // shares this instruction's pipeline.
                lastPipeline = nullptr;
            }
            break;
        }
        case InstructionType::Clear: {
            // Only the instruction directly after is considered, as a draw in between could still
            // need this clear. In a run of clears each is compared with its successor; if B covers
            // A and C covers B, both A and B can go.
            const Instruction* next = position + 1 < list.size() ? &instructions_[list[position + 1]] : nullptr;
            const bool overwritten =
                next != nullptr && next->type == InstructionType::Clear &&
                clearOverwrittenBy(instruction.clearRect,
                                   instruction.hasSecondClearRect ? &instruction.secondClearRect : nullptr,
                                   next->clearRect);
            if (!overwritten) {
                recordClear(worker, target, instruction);
            }
            break;
        }
        // Tests against the depth drawn so far and writes an index buffer for the draws that
        // follow, so its place among the draws matters. The depth target has to be readable first.
        case InstructionType::VertexTestZ: {
            if (setDepthRead(worker, target, DepthMode::Read, mode)) {
                rebindSet3();
            }
            // The buffer may still be in use as an index buffer by earlier draws. This barrier and
            // its counterpart after the dispatch keep the compute write apart from the draws on
            // either side.
            const ferrin::RenderBufferBarrier toWrite{vertexTestIndexBuffer_, ferrin::RenderBufferAccess::WRITE};
            commands->barriers(ferrin::RenderBarrierStage::COMPUTE, &toWrite, 1, nullptr, 0);
            // The sample count is taken from the colour target; a pair without one uses the
            // single-sampled shader.
            const bool multisampled = hasColor && target.colorTarget->isMultisampled();
            const FixedPipeline& pass =
                multisampled ? shaderLibrary_->rspVertexTestZMS : shaderLibrary_->rspVertexTestZ;
            commands->setPipeline(pass.pipeline.get());
            commands->setComputePipelineLayout(pass.pipelineLayout.get());
            commands->setComputePushConstants(0, &instruction.vertexTest, 0, sizeof(instruction.vertexTest));
            commands->setComputeDescriptorSet(vertexTestSet_->get(), 0);
            commands->setComputeDescriptorSet(record.depthReadSet->get(), 1);
            commands->dispatch(1, 1, 1);
            const ferrin::RenderBufferBarrier toRead{vertexTestIndexBuffer_, ferrin::RenderBufferAccess::READ};
            commands->barriers(ferrin::RenderBarrierStage::GRAPHICS, &toRead, 1, nullptr, 0);
            if (hasColor) {
                // The compute pass replaced the pipeline and brought its own layout and sets, so
                // the graphics state is bound again before the next draw.
                bindGraphicsState(worker, record, mode);
            }
            // Forgets the remembered state, so the next draw sets scissor, buffers and pipeline
            // again instead of relying on bindings from before the compute pass.
            haveScissor = false;
            lastKind = InstructionType::None;
            lastIndexChoice = -1;
            lastPipeline = nullptr;
            break;
        }
        case InstructionType::None:
            break;
        }
    }
}

} // namespace Lumara
