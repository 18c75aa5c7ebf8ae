// The GPU work of the framebuffer operations a pair carries: CPU writes drawn into the framebuffer's
// targets, tile copies drawn from a target, and reinterpretations of tile copies in another pixel
// size or format.
#include "lumara/frame/framebuffer_manager.h"

#include "ferrin/render_command_list.h"
#include "ferrin/render_descriptor_set.h"
#include "ferrin/render_device.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_target_manager.h"
#include "lumara/frame/render_target_sizing.h"
#include "lumara/shaders/shader_library.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Lumara {

namespace RenderBarrierStage = ferrin::RenderBarrierStage;
using ferrin::RenderTextureBarrier;
using ferrin::RenderTextureLayout;

namespace {

// Upper bound, in pixels at the target resolution, for a tile copy's position and for each side,
// both for copies scaled from a tile and for reinterpretations, whose width can grow eightfold
// when 32-bit pixels are read as 4-bit ones.
constexpr uint32_t maxCopySize = 16384;
constexpr uint32_t tmemBytes = 4096; // the dummy palette reads as a TMEM image

// Rounds to the nearest target pixel, so 10 at scale 2.5 gives 25. Zero is allowed here, unlike in
// scaledSize, because a tile may start at the framebuffer's first row or column.
uint32_t scaledPosition(uint32_t value, float scale) {
    return static_cast<uint32_t>(std::clamp(std::lround(value * scale), 0L, long{maxCopySize}));
}

// Never answers 0: one pixel at scale 0.25 rounds to 0 and is raised to 1, so that the texture
// made from the size has an extent.
uint32_t scaledSize(uint32_t value, float scale) {
    return static_cast<uint32_t>(std::clamp(std::lround(value * scale), 1L, long{maxCopySize}));
}

// Only borrows the pair's objects, so the pair has to stay alive in its pool until the work
// recorded with them is done.
RAMTextureChanges changesOf(const ScratchTexturePair& pair) {
    return {pair.valueTexture.get(), pair.changedTexture.get(), pair.readSet.get()};
}

// The framebuffer's target of the use, grown to its size at the scale; true when it was made or grew.
bool growTarget(const FramebufferOperationContext& context, const Framebuffer& framebuffer, uint32_t usage,
                RenderTarget*& target) {
    // The target is looked up by address, width, pixel size and use together. recordOperations
    // builds the same key again to reach the target that was grown here, so the two have to stay
    // alike. The out parameter is set even when the answer is false.
    target = context.targetManager->get({framebuffer.address, framebuffer.width, framebuffer.siz, usage});
    const ScaledTargetSize size =
        computeScaledTargetSize(framebuffer.width, framebuffer.height, context.resolutionScale);
    if (!target->resize(context.worker, size.width, size.height)) {
        return false;
    }
    target->resolutionScale = context.resolutionScale;
    return true;
}

// Fills a target made or grown for a copy from the RAM the current pair saw.
void reloadFromRAM(const FramebufferOperationContext& context, Framebuffer& framebuffer, RenderTarget& target,
                   uint32_t usage, uint8_t fmt) {
    // The clear comes first because the snapshot may be absent: without one the target is left
    // cleared instead of holding the undefined contents of a new texture. With one, the rows from
    // 0 to the framebuffer's height are drawn over the cleared target.
    if (usage == RenderTarget::Depth) {
        target.clearDepth(context.worker);
    } else {
        target.clearColor(context.worker);
    }
    if (context.snapshots == nullptr) {
        return;
    }
    if (ScratchTexturePair* pair = framebuffer.uploadRAMSnapshot(
            context.worker, *context.snapshots, *context.scratchPool, usage, fmt, context.pairIndex, 0,
            framebuffer.height, *context.shaderLibrary)) {
        target.copyFromRAMTexture(context.worker, changesOf(*pair), framebuffer.width, framebuffer.height, 0,
                                  *context.shaderLibrary);
    }
}

// A queued draw from a target into a tile copy. Both pointers are borrowed; the copy's stays good
// because std::map does not move its nodes and recordOperations neither adds nor erases tile
// copies.
struct CopyDraw {
    TileCopy* copy;
    RenderTarget* source;
};

// A queued reinterpretation. The constants are held by value since they are filled during the walk
// over the operations but pushed later, when the batch is recorded. The set belongs to
// reinterpretSets_, whose unique_ptr elements keep its address fixed while that vector grows.
struct ReinterpretDispatch {
    TileCopy* source;
    TileCopy* destination;
    FbReinterpretDescriptorSet* set;
    FbReinterpretCB constants;
};

// Kept per recording thread so that recording allocates nothing once warm.
struct RecordingLists {
    std::vector<TileCopy*> newTextures;
    std::vector<CopyDraw> copies;
    std::vector<ReinterpretDispatch> dispatches;
    std::vector<RenderTextureBarrier> barriers;

    // Clearing keeps the vectors' capacity, which is what saves the allocations on later calls.
    void clear() {
        newTextures.clear();
        copies.clear();
        dispatches.clear();
        barriers.clear();
    }
};

} // namespace

FramebufferManager::FramebufferManager() = default;
FramebufferManager::~FramebufferManager() = default;

// Starts from a default operation, so that operands of another kind left in a reused object do not
// linger beside the new ones.
void FramebufferManager::makeReinterpretTileOperation(
    FramebufferOperation& operation, const FramebufferOperation::ReinterpretTileOperands& operands) {
    operation = FramebufferOperation{};
    operation.kind = FramebufferOperation::ReinterpretTile;
    operation.reinterpretTile = operands;
}

// The pointer leads into the map's node: it survives insertions of other copies but not the
// erasure of this one, such as by clearTileCopies.
const TileCopy* FramebufferManager::findTileCopy(uint64_t id) const {
    auto found = tileCopies_.find(id);
    return found == tileCopies_.end() ? nullptr : &found->second;
}

// Preparation runs over the whole list before any recording. Copy textures and targets may be
// replaced by larger ones while preparing, and recording queues raw pointers to them, so
// interleaving the two could leave a queued draw pointing at a texture that a later operation
// replaced.
void FramebufferManager::performOperations(const FramebufferOperationContext& context,
                                           const std::vector<FramebufferOperation>& operations) {
    resetCounter();
    prepareOperations(context, operations);
    recordOperations(context, operations);
}

// Goes in list order because a reinterpretation takes its size from its source copy: the operation
// that makes the source has to come earlier in the list, unless the source was prepared by a
// previous call. WriteChanges needs no textures from here and is passed over.
void FramebufferManager::prepareOperations(const FramebufferOperationContext& context,
                                           const std::vector<FramebufferOperation>& operations) {
    for (const FramebufferOperation& operation : operations) {
        if (operation.kind == FramebufferOperation::ReinterpretTile) {
            prepareReinterpretTile(context, operation);
        } else if (operation.kind == FramebufferOperation::CreateTileCopy) {
            prepareTileCopy(context, operation);
        }
    }
}

// Keeps a texture that is large enough and replaces one that is too small in either direction. A
// copy 100 pixels wide gets a texture of 128, which then also serves a later request for 120. When
// creation fails, the texture and framebuffer stay null and the recorded sizes are 0, and
// recordOperations skips the copy.
void FramebufferManager::ensureTileCopyTexture(const FramebufferOperationContext& context, TileCopy& copy) {
    if (copy.texture && (copy.textureWidth < copy.width || copy.textureHeight < copy.height)) {
        // The framebuffer refers to the texture as its attachment, so it is released first; it is
        // made again below for the new texture.
        copy.framebuffer.reset();
        copy.texture.reset();
    }
    ferrin::RenderDevice* device = context.worker->device;
    if (!copy.texture) {
        ferrin::RenderTextureDesc desc;
        desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
        desc.width = roundUp32(copy.width);
        desc.height = roundUp32(copy.height);
        desc.format = RenderTarget::colorBufferFormat(context.shaderLibrary->usesHDR);
        // Both uses are needed whichever operation makes the texture: a tile copy is drawn into it
        // as a render target, a reinterpretation writes it from a compute shader, and an id may
        // serve one and later the other.
        desc.flags = ferrin::RenderTextureFlag::RENDER_TARGET | ferrin::RenderTextureFlag::STORAGE |
                     ferrin::RenderTextureFlag::UNORDERED_ACCESS;
        copy.texture = device->createTexture(desc);
        copy.textureWidth = copy.texture ? desc.width : 0;
        copy.textureHeight = copy.texture ? desc.height : 0;
        copy.newTexture = copy.texture != nullptr;
        if (copy.texture) {
            copy.texture->setName("Tile Copy #" + std::to_string(copy.id));
        }
    }
    if (!copy.framebuffer && copy.texture) {
        const ferrin::RenderTexture* attachments[] = {copy.texture.get()};
        ferrin::RenderFramebufferDesc desc;
        desc.colorAttachments = attachments;
        desc.colorAttachmentsCount = 1;
        copy.framebuffer = device->createFramebuffer(desc);
    }
}

// Fills in the copy's record, gives it a texture and makes sure that the targets it will be drawn
// from are large enough. The drawing itself waits for recordOperations, which finds the results in
// the record. Expects a tile that isValid(), as its sides are subtracted unsigned.
void FramebufferManager::prepareTileCopy(const FramebufferOperationContext& context,
                                         const FramebufferOperation& operation) {
    const FramebufferOperation::CreateTileCopyOperands& operands = operation.createTileCopy;
    // Makes the record when the id is new. A reused id keeps its texture and framebuffer, so the
    // fields that describe one particular copy have to be written anew below.
    TileCopy& copy = tileCopies_[operands.tileCopyId];
    copy.id = operands.tileCopyId;
    copy.colorReload = copy.depthReload = false;
    Framebuffer* framebuffer = find(operands.tile.address);
    copy.invalid = framebuffer == nullptr;
    if (copy.invalid) {
        return;
    }
    const FramebufferTile& tile = operands.tile;
    const float sx = context.resolutionScale[0];
    const float sy = context.resolutionScale[1];
    copy.address = tile.address;
    copy.left = scaledPosition(tile.left, sx);
    copy.top = scaledPosition(tile.top, sy);
    // The size is scaled by itself rather than taken from scaled edges, so tiles of equal size
    // give copies of equal size wherever they lie in the framebuffer.
    copy.width = scaledSize(tile.right - tile.left, sx);
    copy.height = scaledSize(tile.bottom - tile.top, sy);
    copy.ditherPattern = tile.ditherPattern;
    // A reused record may have held a reinterpretation before; these values turn its sampling back
    // into that of a plain copy.
    copy.texelScale = 1.0f;
    copy.ulScale[0] = copy.ulScale[1] = true;
    copy.texelShift[0] = copy.texelShift[1] = 0;
    copy.texelMask[0] = copy.texelMask[1] = 0xFFFFFFFFu;
    ensureTileCopyTexture(context, copy);
    RenderTarget* target = nullptr;
    // Only the copy that caused the growth carries the reload flag. With two copies of one
    // framebuffer in the list, the first grows the target and the second finds it large enough, so
    // the target is filled from RAM once, ahead of both draws.
    copy.colorReload = growTarget(context, *framebuffer, RenderTarget::Color, target);
    if (framebuffer->usedAsDepth) {
        copy.depthReload = growTarget(context, *framebuffer, RenderTarget::Depth, target);
    }
}

// Derives the destination's record from its source's: same place and height, with the width
// changed so that a row keeps its number of bits. The source needs a texture by now, otherwise the
// destination is marked invalid and nothing is recorded for it.
void FramebufferManager::prepareReinterpretTile(const FramebufferOperationContext& context,
                                                const FramebufferOperation& operation) {
    const FramebufferOperation::ReinterpretTileOperands& operands = operation.reinterpretTile;
    auto sourceIt = tileCopies_.find(operands.sourceTileCopyId);
    // This may insert a node, which leaves sourceIt valid because std::map insertion does not
    // disturb iterators.
    TileCopy& destination = tileCopies_[operands.destinationTileCopyId];
    destination.id = operands.destinationTileCopyId;
    destination.colorReload = destination.depthReload = false;
    destination.invalid = sourceIt == tileCopies_.end() || !sourceIt->second.texture;
    if (destination.invalid) {
        return;
    }
    const TileCopy& source = sourceIt->second;
    // One step of the pixel size code doubles the bits per pixel. A 16-bit source (2) 64 pixels
    // wide read as 8-bit (1) gives a difference of -1, a width of 128 and a texel scale of 0.5; an
    // 8-bit source read as 16-bit gives 1, 32 and 2.
    const int difference = int{operands.destinationSiz} - int{operands.sourceSiz};
    const uint64_t width =
        difference >= 0 ? uint64_t{source.width} >> difference : uint64_t{source.width} << -difference;
    destination.address = source.address;
    destination.left = source.left;
    destination.top = source.top;
    destination.width = static_cast<uint32_t>(std::clamp<uint64_t>(width, 1, maxCopySize));
    destination.height = std::clamp(source.height, 1u, maxCopySize);
    destination.ditherPattern = source.ditherPattern;
    destination.texelScale = std::ldexp(1.0f, difference);
    destination.ulScale[0] = operands.ulScaleS != 0;
    destination.ulScale[1] = operands.ulScaleT != 0;
    for (int axis = 0; axis < 2; ++axis) {
        destination.texelShift[axis] = operands.texelShift[axis];
        destination.texelMask[axis] = operands.texelMask[axis];
    }
    ensureTileCopyTexture(context, destination);
}

// Made at the first need and kept for the manager's lifetime. Its barrier goes straight into the
// open list, ahead of the dispatches that bind it, since those are recorded after the walk over
// the operations has ended. It is not repeated, because nothing here moves the texture out of
// SHADER_READ.
ferrin::RenderTexture* FramebufferManager::dummyTLUT(const FramebufferOperationContext& context) {
    if (!dummyTLUT_) {
        ferrin::RenderTextureDesc desc;
        desc.dimension = ferrin::RenderTextureDimension::TEXTURE_1D;
        desc.width = tmemBytes;
        desc.height = 1;
        desc.format = ferrin::RenderFormat::R8_UINT;
        dummyTLUT_ = context.worker->device->createTexture(desc);
        if (dummyTLUT_) {
            dummyTLUT_->setName("Dummy TLUT");
            const RenderTextureBarrier barrier{dummyTLUT_.get(), RenderTextureLayout::SHADER_READ};
            context.worker->commandList->barriers(RenderBarrierStage::COMPUTE, nullptr, 0, &barrier, 1);
        }
    }
    return dummyTLUT_.get();
}

// Walks the operations once, then records in three batches: discards of new textures, tile copies,
// reinterpretations. CPU writes, reloads from RAM and resolves are recorded during the walk and so
// come before the copies that read the targets; the copies in turn come before the dispatches that
// read them. Batching lets the textures of a batch change layout together instead of between
// draws.
void FramebufferManager::recordOperations(const FramebufferOperationContext& context,
                                          const std::vector<FramebufferOperation>& operations) {
    thread_local RecordingLists lists;
    // The lists outlive the call, and what they still hold are pointers from the previous one,
    // possibly of another manager on this thread.
    lists.clear();
    RenderWorker* worker = context.worker;
    const ShaderLibrary& library = *context.shaderLibrary;
    ferrin::RenderCommandList& list = *worker->commandList;

    for (const FramebufferOperation& operation : operations) {
        if (operation.kind == FramebufferOperation::WriteChanges) {
            Framebuffer* framebuffer = find(operation.writeChanges.address);
            const ScratchTexturePair* pair =
                context.scratchPool->find(operation.writeChanges.scratchTextureId);
            // Without anything drawn there is no target known to hold the newest contents, and the
            // operation is dropped. Otherwise the type last drawn decides whether the colour or
            // the depth target receives the CPU's bytes.
            if (framebuffer == nullptr || framebuffer->drawnType == Framebuffer::NotDrawn ||
                pair == nullptr) {
                continue;
            }
            const uint32_t usage = framebuffer->drawnType == Framebuffer::DrawnAsDepth ? RenderTarget::Depth
                                                                                       : RenderTarget::Color;
            RenderTarget* target = context.targetManager->get(
                {framebuffer->address, framebuffer->width, framebuffer->siz, usage});
            if (!target->isEmpty()) {
                target->copyFromRAMTexture(worker, changesOf(*pair), framebuffer->width, framebuffer->height,
                                           0, library);
            }
        } else if (operation.kind == FramebufferOperation::CreateTileCopy) {
            auto copyIt = tileCopies_.find(operation.createTileCopy.tileCopyId);
            if (copyIt == tileCopies_.end() || copyIt->second.invalid || !copyIt->second.framebuffer) {
                continue;
            }
            TileCopy& copy = copyIt->second;
            Framebuffer* framebuffer = find(copy.address);
            if (framebuffer == nullptr) {
                continue;
            }
            RenderTarget* color = context.targetManager->get(
                {framebuffer->address, framebuffer->width, framebuffer->siz, RenderTarget::Color});
            if (color->isEmpty()) {
                continue;
            }
            // The reload has to precede the depth conversion below, because it clears the whole
            // colour target and would wipe out what the conversion wrote.
            if (copy.colorReload) {
                reloadFromRAM(context, *framebuffer, *color, RenderTarget::Color, framebuffer->fmt);
            }
            // Copies are drawn from the colour target only. When the newest contents are in the
            // depth target, the drawn area is first brought over into the colour target of the
            // same framebuffer.
            if (framebuffer->drawnType == Framebuffer::DrawnAsDepth) {
                RenderTarget* depth = context.targetManager->get(
                    {framebuffer->address, framebuffer->width, framebuffer->siz, RenderTarget::Depth});
                if (copy.depthReload) {
                    reloadFromRAM(context, *framebuffer, *depth, RenderTarget::Depth,
                                  Framebuffer::depthFormat);
                }
                if (!depth->isEmpty() && !framebuffer->drawnArea.isNull()) {
                    const FixedRect area =
                        framebuffer->drawnArea.scaled(color->resolutionScale[0], color->resolutionScale[1]);
                    // The area is cut to the colour target. One that lies wholly outside ends with
                    // left not below right, or top not below bottom, and is left out.
                    const int32_t left = std::max(area.left(0), 0);
                    const int32_t top = std::max(area.top(0), 0);
                    const int32_t right =
                        std::min<int32_t>(area.right(1), static_cast<int32_t>(color->width));
                    const int32_t bottom =
                        std::min<int32_t>(area.bottom(1), static_cast<int32_t>(color->height));
                    if (left < right && top < bottom) {
                        color->copyFromTarget(worker, depth, left, top, right - left, bottom - top, library);
                    }
                }
                // The colour target now holds the depth contents, so the next copy of this
                // framebuffer in the list does not convert them again.
                framebuffer->resetDrawnArea();
            }
            color->resolve(worker, library);
            // Made once and kept on the target, bound to the texture the target has at that
            // moment. Nothing here renews it, so code that replaces the target's texture has to
            // drop the set as well.
            if (!color->tileCopySet) {
                color->tileCopySet = std::make_unique<TextureCopyDescriptorSet>(worker->device);
                color->tileCopySet->get()->setTexture(color->tileCopySet->gInput, color->getTexture(),
                                                      RenderTextureLayout::SHADER_READ,
                                                      color->getTextureView());
            }
            const float left = static_cast<float>(copy.left);
            const float top = static_cast<float>(copy.top);
            // Position in the target, then the part of the copy's size that lies inside it. In a
            // target 640 wide, a copy 64 wide at 600 gets 40, and one that starts at or past 640
            // gets 0.
            copy.copyConstants = {
                {left, top},
                {std::clamp(static_cast<float>(color->width) - left, 0.0f, float(copy.width)),
                 std::clamp(static_cast<float>(color->height) - top, 0.0f, float(copy.height))}};
            lists.copies.push_back({&copy, color});
            if (copy.newTexture) {
                lists.newTextures.push_back(&copy);
            }
        } else if (operation.kind == FramebufferOperation::ReinterpretTile) {
            const FramebufferOperation::ReinterpretTileOperands& operands = operation.reinterpretTile;
            auto sourceIt = tileCopies_.find(operands.sourceTileCopyId);
            auto destinationIt = tileCopies_.find(operands.destinationTileCopyId);
            if (sourceIt == tileCopies_.end() || destinationIt == tileCopies_.end() ||
                destinationIt->second.invalid || !sourceIt->second.texture ||
                !destinationIt->second.texture) {
                continue;
            }
            TileCopy& source = sourceIt->second;
            TileCopy& destination = destinationIt->second;
            // Each dispatch of the list takes a set of its own, as they are all bound after the
            // walk and a shared one would show them the textures written last. The pool grows by
            // one set when it runs out.
            if (reinterpretSetsUsed_ == reinterpretSets_.size()) {
                reinterpretSets_.push_back(std::make_unique<FbReinterpretDescriptorSet>(worker->device));
            }
            FbReinterpretDescriptorSet* set = reinterpretSets_[reinterpretSetsUsed_++].get();
            ferrin::RenderTexture* tlut = operands.tlutHash != 0 && context.tlutTexture
                                              ? context.tlutTexture(operands.tlutHash)
                                              : nullptr;
            if (tlut == nullptr) {
                tlut = dummyTLUT(context);
            }
            set->get()->setTexture(set->gInputColor, source.texture.get(), RenderTextureLayout::SHADER_READ,
                                   nullptr);
            set->get()->setTexture(set->gInputTLUT, tlut, RenderTextureLayout::SHADER_READ, nullptr);
            set->get()->setTexture(set->gOutput, destination.texture.get(), RenderTextureLayout::GENERAL,
                                   nullptr);
            FbReinterpretCB constants{};
            constants.resolution[0] = destination.width;
            constants.resolution[1] = destination.height;
            // Source and destination are at the same resolution and the bit stream already maps each
            // destination texel to its source pixels: the source is read unscaled. (Scaling by the
            // texel scale would also scale the rows, which the two share.)
            constants.sampleScale = 1.0f;
            constants.srcSiz = operands.sourceSiz;
            constants.srcFmt = operands.sourceFmt;
            constants.dstSiz = operands.destinationSiz;
            constants.dstFmt = operands.destinationFmt;
            // 0 means no palette, which is why the type is stored plus one: type 0 with palette 3
            // gives 1 | 48 = 49. The palette number is cut to four bits before it is shifted.
            constants.tlutFormat =
                operands.tlutHash != 0 ? (operands.tlutType + 1) | (uint32_t{operands.palette & 15u} << 4) : 0;
            constants.ditherPattern = source.ditherPattern;
            // The destination id sets the dispatches of one call apart, and the counter shifts the
            // seed as further tile ids are handed out. The sum is cut to 32 bits.
            constants.ditherRandomSeed = static_cast<uint32_t>(destination.id + tileIdCounter_);
            constants.ditherOffset[0] = source.left;
            constants.ditherOffset[1] = source.top;
            constants.usesHDR = library.usesHDR ? 1 : 0;
            lists.dispatches.push_back({&source, &destination, set, constants});
            if (destination.newTexture) {
                lists.newTextures.push_back(&destination);
            }
        }
    }

    // New textures hold nothing worth keeping.
    if (!lists.newTextures.empty()) {
        // The barrier list is still empty from the clear at the start, since the walk adds nothing
        // to it. Resetting newTexture makes this a one-time step: discarding again on a later call
        // would lose contents that draws may still sample.
        for (TileCopy* copy : lists.newTextures) {
            lists.barriers.push_back({copy->texture.get(), RenderTextureLayout::COLOR_WRITE});
            copy->newTexture = false;
        }
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, lists.barriers.data(),
                      static_cast<uint32_t>(lists.barriers.size()));
        for (TileCopy* copy : lists.newTextures) {
            list.discardTexture(copy->texture.get());
        }
    }

    if (!lists.copies.empty()) {
        lists.barriers.clear();
        // Layout changes for the whole batch go first: the targets become readable and the copies
        // writable. Only the copies are moved on afterwards, so the targets remain in SHADER_READ
        // when this method ends.
        for (const CopyDraw& draw : lists.copies) {
            lists.barriers.push_back({draw.source->getTexture(), RenderTextureLayout::SHADER_READ});
            lists.barriers.push_back({draw.copy->texture.get(), RenderTextureLayout::COLOR_WRITE});
        }
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, lists.barriers.data(),
                      static_cast<uint32_t>(lists.barriers.size()));
        const FixedPipeline& pass = library.textureCopy;
        for (const CopyDraw& draw : lists.copies) {
            const TileCopy& copy = *draw.copy;
            list.setFramebuffer(copy.framebuffer.get());
            list.setPipeline(pass.pipeline.get());
            list.setGraphicsPipelineLayout(pass.pipelineLayout.get());
            list.setGraphicsPushConstants(0, &copy.copyConstants, 0, sizeof(copy.copyConstants));
            list.setGraphicsDescriptorSet(draw.source->tileCopySet->get(), 0);
            list.setVertexBuffers(0, nullptr, 0, nullptr);
            // Viewport and scissor follow the copy's size, not the texture's, so the padding from
            // rounding up to 32 stays untouched.
            const ferrin::RenderViewport viewport{
                0.0f, 0.0f, static_cast<float>(copy.width), static_cast<float>(copy.height), 0.0f, 1.0f};
            const ferrin::RenderRect scissor{0, 0, static_cast<int32_t>(copy.width),
                                             static_cast<int32_t>(copy.height)};
            list.setViewports(&viewport, 1);
            list.setScissors(&scissor, 1);
            // Three vertices without a vertex buffer: the vertex shader has to produce the
            // triangle from the vertex index alone.
            list.drawInstanced(3, 1, 0, 0);
        }
        lists.barriers.clear();
        for (const CopyDraw& draw : lists.copies) {
            lists.barriers.push_back({draw.copy->texture.get(), RenderTextureLayout::SHADER_READ});
        }
        // The compute stage is included because the reinterpretations below read these copies,
        // besides the draws that sample them.
        list.barriers(RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE, nullptr, 0,
                      lists.barriers.data(), static_cast<uint32_t>(lists.barriers.size()));
    }

    if (!lists.dispatches.empty()) {
        lists.barriers.clear();
        for (const ReinterpretDispatch& dispatch : lists.dispatches) {
            lists.barriers.push_back({dispatch.source->texture.get(), RenderTextureLayout::SHADER_READ});
        }
        for (const ReinterpretDispatch& dispatch : lists.dispatches) {
            lists.barriers.push_back({dispatch.destination->texture.get(), RenderTextureLayout::GENERAL});
        }
        list.barriers(RenderBarrierStage::COMPUTE, nullptr, 0, lists.barriers.data(),
                      static_cast<uint32_t>(lists.barriers.size()));
        lists.barriers.clear();
        const FixedPipeline& pass = library.fbReinterpret;
        list.setPipeline(pass.pipeline.get());
        list.setComputePipelineLayout(pass.pipelineLayout.get());
        for (const ReinterpretDispatch& dispatch : lists.dispatches) {
            list.setComputeDescriptorSet(dispatch.set->get(), 0);
            list.setComputePushConstants(0, &dispatch.constants, 0, sizeof(dispatch.constants));
            // Rounds up to groups of 8 by 8 texels, so that a remainder is covered too: a width of
            // 100 takes 13 groups, which span 104 texels.
            list.dispatch((dispatch.constants.resolution[0] + 7) / 8,
                          (dispatch.constants.resolution[1] + 7) / 8, 1);
        }
        // Returns the results to a readable layout, the state in which plain copies were left too,
        // so that later draws or another reinterpretation can read either kind alike.
        for (const ReinterpretDispatch& dispatch : lists.dispatches) {
            lists.barriers.push_back({dispatch.destination->texture.get(), RenderTextureLayout::SHADER_READ});
        }
        list.barriers(RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE, nullptr, 0,
                      lists.barriers.data(), static_cast<uint32_t>(lists.barriers.size()));
    }
}

} // namespace Lumara
