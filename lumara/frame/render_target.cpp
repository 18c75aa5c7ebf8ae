/*
 * Creates a target's images on set-up, its framebuffers and descriptor sets on first use, and
 * records the passes that fill, clear, resolve and shrink them. Draws and clears go to `texture`
 * and mark the target dirty; resolve then refreshes the single-sampled copy if there is one, and
 * getTexture hands readers that copy or else `texture` itself. Cached objects point at the current
 * images, so each set-up drops them all together. A target needs a set-up before a pass is
 * recorded, and each pass records its barriers before its draw, clear, resolve or dispatch.
 */
#include "lumara/frame/render_target.h"

#include "ferrin/render_command_list.h"
#include "ferrin/render_descriptor_set.h"
#include "ferrin/render_device.h"
#include "ferrin/render_format.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Lumara {

namespace RenderBarrierStage = ferrin::RenderBarrierStage;
using ferrin::RenderTextureBarrier;
using ferrin::RenderTextureLayout;

namespace {

// Turns an origin and size into edges: (16, 8) with 320 x 240 becomes left 16, top 8, right 336,
// bottom 248. Viewports keep width and height instead, so the two are not interchangeable.
ferrin::RenderRect rectOf(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(x + width),
            static_cast<std::int32_t>(y + height)};
}

ferrin::RenderViewport viewportOf(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                  std::uint32_t height) {
    return {static_cast<float>(x),
            static_cast<float>(y),
            static_cast<float>(width),
            static_cast<float>(height),
            0.0f,
            1.0f};
}

// Sets the whole graphics state of a fixed pass, so the caller has only to draw. Barriers are not
// recorded here; the caller places them first. The constants must match the layout that the pass's
// shader expects, as they arrive as plain bytes.
void bindGraphics(ferrin::RenderCommandList& list, ferrin::RenderFramebuffer* framebuffer,
                  const FixedPipeline& pass, ferrin::RenderDescriptorSet* set, const void* constants,
                  std::uint32_t constantsSize, const ferrin::RenderViewport& viewport,
                  const ferrin::RenderRect& scissor) {
    list.setFramebuffer(framebuffer);
    list.setPipeline(pass.pipeline.get());
    list.setGraphicsPipelineLayout(pass.pipelineLayout.get());
    list.setGraphicsPushConstants(0, constants, 0, constantsSize);
    list.setGraphicsDescriptorSet(set, 0);
    // No vertex data is bound: the passes draw three vertices that the shader has to place from
    // their index alone, and the viewport and scissor confine the result to the rectangle.
    list.setVertexBuffers(0, nullptr, 0, nullptr);
    list.setViewports(&viewport, 1);
    list.setScissors(&scissor, 1);
}

} // namespace

ferrin::RenderViewport ramTextureViewport(const std::array<float, 4>& resolutionScale, std::uint32_t width,
                                          std::uint32_t rowCount, std::uint32_t rowStart) {
    const float sx = resolutionScale[0];
    const float sy = resolutionScale[1];
    const float w = static_cast<float>(width);
    const float rows = static_cast<float>(rowCount);
    const float start = static_cast<float>(rowStart);
    // Wider scale: both directions use sy and the spare width is split in two. With scales 2 and
    // 1, a 320-pixel image of 240 rows from row 0 gives x = (640 - 320) / 2 = 160, y = 0 and a
    // size of 320 x 240.
    if (sx > sy) {
        return {(w * sx - w * sy) / 2.0f, sy * start, w * sy, rows * sy, 0.0f, 1.0f};
    }
    // Otherwise both directions use sx, centred on the band the rows fill at sy. With scales 2 and
    // 3, 10 rows from row 4 fill 12 to 42, whose middle is 27; the viewport is 20 high and starts
    // at 15 + 12 - 10 = 17. Equal scales give exactly the band.
    return {0.0f, rows * sy / 2.0f + sy * start - rows * sx / 2.0f, w * sx, rows * sx, 0.0f, 1.0f};
}

ferrin::RenderFormat RenderTarget::colorBufferFormat(bool usesHDR) {
    return usesHDR ? ferrin::RenderFormat::R16G16B16A16_UNORM : ferrin::RenderFormat::R8G8B8A8_UNORM;
}

RenderTarget::RenderTarget(std::uint32_t targetAddress, std::uint32_t targetUsage,
                           const ferrin::RenderMultisampling& targetMultisampling, bool targetUsesHDR)
    : multisampling(targetMultisampling), address(targetAddress), usage(targetUsage),
      usesHDR(targetUsesHDR ? 1 : 0) {}

RenderTarget::~RenderTarget() {
    releaseObjects();
}

void RenderTarget::releaseObjects() {
    // Sets and framebuffers refer to the textures and views: they go first.
    copySet.reset();
    tileCopySet.reset();
    resolveSet.reset();
    downsampleSet.reset();
    writeBackSet.reset();
    // Cleared together with the set and the images, so that the next downsample binds the new
    // ones.
    downsampleSetBound_ = false;
    framebuffer.reset();
    resolveFramebuffer.reset();
    textureView.reset();
    resolvedTextureView.reset();
    texture.reset();
    resolvedTexture.reset();
    downsampledTexture.reset();
    dummyTexture.reset();
}

// Makes an image of the target's current width and height, so set-ups store the new size before
// calling it. Returns null when the device does; callers test for that before making a view.
std::unique_ptr<ferrin::RenderTexture> RenderTarget::createTexture(ferrin::RenderDevice* device,
                                                                   ferrin::RenderFormat textureFormat,
                                                                   const ferrin::RenderMultisampling& samples,
                                                                   std::uint32_t flags,
                                                                   const char* name) const {
    ferrin::RenderClearValue clearValue;
    clearValue.format = textureFormat;
    // The preferred clear value agrees with what clearColor and clearDepth later write: alpha 1
    // for colour, depth 1.0 for depth. Change them together, as clears to the preferred value are
    // the ones a driver can speed up.
    if (ferrin::isDepthFormat(textureFormat)) {
        clearValue.depthStencil.depth = 1.0f;
        clearValue.depthStencil.stencil = 0;
    } else {
        clearValue.color[3] = 1.0f;
    }
    ferrin::RenderTextureDesc desc;
    desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.multisampling = samples;
    desc.format = textureFormat;
    // Points at a local, which lives until the creation call below has returned.
    desc.optimizedClearValue = &clearValue;
    desc.flags = flags;
    std::unique_ptr<ferrin::RenderTexture> created = device->createTexture(desc);
    if (created) {
        created->setName(std::string(name) + std::to_string(address));
    }
    return created;
}

bool RenderTarget::resize(RenderWorker* worker, std::uint32_t wantedWidth, std::uint32_t wantedHeight) {
    // Both dimensions must already suffice. A target of 640 x 480 asked for 320 x 960 goes on and
    // becomes 640 x 960: each dimension keeps the larger value, so alternating requests do not
    // recreate the images each time. The old pixels are not carried over.
    if (width >= wantedWidth && height >= wantedHeight) {
        return false;
    }
    const std::uint32_t newWidth = std::max(width, wantedWidth);
    const std::uint32_t newHeight = std::max(height, wantedHeight);
    if (usage == Depth) {
        setupDepth(worker, newWidth, newHeight);
    } else {
        setupColor(worker, newWidth, newHeight);
    }
    return true;
}

void RenderTarget::setupColor(RenderWorker* worker, std::uint32_t newWidth, std::uint32_t newHeight) {
    releaseObjects();
    // Kept because the framebuffer getters create their objects later and receive no worker.
    device_ = worker->device;
    width = newWidth;
    height = newHeight;
    // The multiplier a downsample asks for is at least 1, so 0 never matches and the next one
    // makes a new output image.
    downsampledMultiplier = 0;
    format = colorBufferFormat(usesHDR != 0);
    const ferrin::RenderTextureViewDesc viewDesc{format, ferrin::RenderTextureViewDimension::TEXTURE_2D};
    texture = createTexture(device_, format, multisampling, ferrin::RenderTextureFlag::RENDER_TARGET,
                            "Render Target Color #");
    if (texture) {
        textureView = texture->createTextureView(viewDesc);
    }
    // Counts set-ups even when the device returned no texture. A changed count means that the
    // objects made before it are gone.
    ++setupCount;
    // Only a multisampled colour target gets a second image. Its presence is what isMultisampled
    // tests, and it makes getTexture and resolve work on the copy.
    if (multisampling.sampleCount >= 2) {
        resolvedTexture =
            createTexture(device_, format, ferrin::RenderMultisampling(),
                          ferrin::RenderTextureFlag::RENDER_TARGET, "Render Target Color Resolved #");
        if (resolvedTexture) {
            resolvedTextureView = resolvedTexture->createTextureView(viewDesc);
        }
    }
}

// Like setupColor, but without a resolved image even when multisampled: isMultisampled is then
// false, resolve does nothing and getTexture returns the depth texture itself.
void RenderTarget::setupDepth(RenderWorker* worker, std::uint32_t newWidth, std::uint32_t newHeight) {
    releaseObjects();
    device_ = worker->device;
    width = newWidth;
    height = newHeight;
    downsampledMultiplier = 0;
    format = depthBufferFormat;
    texture = createTexture(device_, format, multisampling, ferrin::RenderTextureFlag::DEPTH_TARGET,
                            "Render Target Depth #");
    if (texture) {
        textureView = texture->createTextureView({format, ferrin::RenderTextureViewDimension::TEXTURE_2D});
    }
    ++setupCount;
}

// Shares the `framebuffer` member with depthFramebuffer, and whichever runs first after a set-up
// fills it. Call the one that fits the target's usage, or the other kind of pass would receive the
// wrong attachments. Null while the target has no texture.
ferrin::RenderFramebuffer* RenderTarget::colorFramebuffer() {
    if (!framebuffer && texture) {
        const ferrin::RenderTexture* attachments[] = {texture.get()};
        ferrin::RenderFramebufferDesc desc;
        desc.colorAttachments = attachments;
        desc.colorAttachmentsCount = 1;
        framebuffer = device_->createFramebuffer(desc);
    }
    return framebuffer.get();
}

ferrin::RenderFramebuffer* RenderTarget::resolvedFramebuffer() {
    if (!resolveFramebuffer && resolvedTexture) {
        const ferrin::RenderTexture* attachments[] = {resolvedTexture.get()};
        ferrin::RenderFramebufferDesc desc;
        desc.colorAttachments = attachments;
        desc.colorAttachmentsCount = 1;
        resolveFramebuffer = device_->createFramebuffer(desc);
    }
    return resolveFramebuffer.get();
}

// Depth passes draw with a colour attachment beside the depth image, so this also makes the dummy
// texture. Callers must run it before they read `dummyTexture` for a barrier, since the pointer is
// null until then.
ferrin::RenderFramebuffer* RenderTarget::depthFramebuffer() {
    if (!framebuffer && texture) {
        if (!dummyTexture) {
            // The address is not part of this one's name: it only completes the framebuffer.
            ferrin::RenderTextureDesc desc;
            desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
            desc.width = width;
            desc.height = height;
            // The attachments of one framebuffer must agree in sample count, so the dummy follows
            // the depth texture's multisampling as well as its size.
            desc.multisampling = multisampling;
            desc.format = colorBufferFormat(usesHDR != 0);
            desc.flags = ferrin::RenderTextureFlag::RENDER_TARGET;
            dummyTexture = device_->createTexture(desc);
            if (dummyTexture) {
                dummyTexture->setName("Render Target Dummy");
            }
        }
        const ferrin::RenderTexture* attachments[] = {dummyTexture.get()};
        ferrin::RenderFramebufferDesc desc;
        desc.colorAttachments = attachments;
        desc.colorAttachmentsCount = 1;
        desc.depthAttachment = texture.get();
        framebuffer = device_->createFramebuffer(desc);
    }
    return framebuffer.get();
}

void RenderTarget::copyFromTarget(RenderWorker* worker, RenderTarget* source, std::uint32_t x,
                                  std::uint32_t y, std::uint32_t copyWidth, std::uint32_t copyHeight,
                                  const ShaderLibrary& shaderLibrary) {
    // The source is read through its own texture, not its resolved copy, so its sample count picks
    // the shader variant.
    const bool ms = source->multisampling.sampleCount >= 2;
    const ferrin::RenderFormat colorFormat = colorBufferFormat(usesHDR != 0);
    const FixedPipeline* pass = nullptr;
    ferrin::RenderFramebuffer* target = nullptr;
    std::vector<RenderTextureBarrier> barriers;
    // Compares formats as well as usage: a colour source whose HDR setting differs from this depth
    // target's has another format and falls through to the return. So does an empty target or
    // source on the colour side, whose format is still UNKNOWN.
    if (format == colorFormat && source->usage == Depth) {
        pass = ms ? &shaderLibrary.rtCopyDepthToColorMS : &shaderLibrary.rtCopyDepthToColor;
        target = colorFramebuffer();
        barriers.push_back({texture.get(), RenderTextureLayout::COLOR_WRITE});
    } else if (usage == Depth && source->format == colorFormat) {
        pass = ms ? &shaderLibrary.rtCopyColorToDepthMS : &shaderLibrary.rtCopyColorToDepth;
        target = depthFramebuffer();
        barriers.push_back({texture.get(), RenderTextureLayout::DEPTH_WRITE});
        barriers.push_back({dummyTexture.get(), RenderTextureLayout::COLOR_WRITE});
    } else {
        return;
    }
    // The set belongs to the source and reads the source's texture, so it is made once and serves
    // copies into different targets. The source's next set-up drops it along with the texture it
    // names.
    if (!source->copySet) {
        source->copySet = std::make_unique<RenderTargetCopyDescriptorSet>(worker->device);
        source->copySet->get()->setTexture(source->copySet->gInput, source->texture.get(),
                                           RenderTextureLayout::SHADER_READ, source->textureView.get());
    }
    barriers.push_back({source->texture.get(), RenderTextureLayout::SHADER_READ});
    ferrin::RenderCommandList& list = *worker->commandList;
    // One call moves the destination to its writable layout and the source to its readable one
    // before the draw uses either.
    list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(),
                  static_cast<std::uint32_t>(barriers.size()));
    const RenderTargetCopyCB constants{usesHDR};
    bindGraphics(list, target, *pass, source->copySet->get(), &constants, sizeof(constants),
                 viewportOf(x, y, copyWidth, copyHeight), rectOf(x, y, copyWidth, copyHeight));
    list.drawInstanced(3, 1, 0, 0);
    // The draw changed `texture` only; a multisampled target's copy is out of date until the next
    // resolve.
    markDirty();
}

// Draws guest rows scaled up to the target's resolution. The viewport comes from
// `resolutionScale`, so that has to be set for this target beforehand. Anything other than a depth
// target is drawn as colour.
void RenderTarget::copyFromRAMTexture(RenderWorker* worker, const RAMTextureChanges& changes,
                                      std::uint32_t imageWidth, std::uint32_t rowCount,
                                      std::uint32_t rowStart, const ShaderLibrary& shaderLibrary) {
    const FixedPipeline* pass = nullptr;
    ferrin::RenderFramebuffer* target = nullptr;
    std::vector<RenderTextureBarrier> barriers;
    if (usage == Depth) {
        pass = &shaderLibrary.fbChangesDrawDepth;
        // Comes before the barriers because it may create the dummy texture that they name.
        target = depthFramebuffer();
        barriers.push_back({texture.get(), RenderTextureLayout::DEPTH_WRITE});
        barriers.push_back({dummyTexture.get(), RenderTextureLayout::COLOR_WRITE});
    } else {
        pass = &shaderLibrary.fbChangesDrawColor;
        target = colorFramebuffer();
        barriers.push_back({texture.get(), RenderTextureLayout::COLOR_WRITE});
    }
    barriers.push_back({changes.valueTexture, RenderTextureLayout::SHADER_READ});
    // The flags image is optional; without one there is nothing to move to a readable layout.
    if (changes.changedTexture != nullptr) {
        barriers.push_back({changes.changedTexture, RenderTextureLayout::SHADER_READ});
    }
    ferrin::RenderCommandList& list = *worker->commandList;
    list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(),
                  static_cast<std::uint32_t>(barriers.size()));
    const ferrin::RenderViewport viewport =
        ramTextureViewport(resolutionScale, imageWidth, rowCount, rowStart);
    // Rounds outwards so that partly covered pixels at the edges stay inside: a viewport from 10.5
    // with width 21 ends at 31.5 and gives a scissor from 10 to 32.
    const ferrin::RenderRect scissor{static_cast<std::int32_t>(std::floor(viewport.x)),
                                     static_cast<std::int32_t>(std::floor(viewport.y)),
                                     static_cast<std::int32_t>(std::ceil(viewport.x + viewport.width)),
                                     static_cast<std::int32_t>(std::ceil(viewport.y + viewport.height))};
    // The shader gets the unscaled image size, as the viewport alone carries the scale.
    const FbChangesDrawCommonCB constants{{imageWidth, rowCount}};
    bindGraphics(list, target, *pass, changes.readSet->get(), &constants, sizeof(constants), viewport,
                 scissor);
    list.drawInstanced(3, 1, 0, 0);
    markDirty();
}

void RenderTarget::clearColor(RenderWorker* worker) {
    // Fetched first although it is bound later, which keeps creation apart from the recorded
    // commands. The clear covers the full image, as no rectangles are passed.
    ferrin::RenderFramebuffer* target = colorFramebuffer();
    const RenderTextureBarrier barrier{texture.get(), RenderTextureLayout::COLOR_WRITE};
    ferrin::RenderCommandList& list = *worker->commandList;
    list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
    list.setFramebuffer(target);
    list.clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, 0);
    markDirty();
}

void RenderTarget::clearDepth(RenderWorker* worker) {
    // Must precede the barrier array, which reads `dummyTexture`.
    ferrin::RenderFramebuffer* target = depthFramebuffer();
    const RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::DEPTH_WRITE},
                                             {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE}};
    ferrin::RenderCommandList& list = *worker->commandList;
    list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
    list.setFramebuffer(target);
    // Clears depth and leaves stencil alone; the depth format has none. The dummy colour image is
    // not cleared, since its content is not used here.
    list.clearDepth(true, false, 1.0f, 0, nullptr, 0);
    markDirty();
}

void RenderTarget::resolve(RenderWorker* worker, const ShaderLibrary& shaderLibrary) {
    // A single-sampled target leaves here with its dirty flag still set, which is harmless to
    // readers as getTexture gives them `texture` directly. A clean multisampled target saves the
    // pass, so callers may resolve before each read.
    if (dirty == 0 || !resolvedTexture) {
        return;
    }
    ferrin::RenderCommandList& list = *worker->commandList;
    // The two ways need different layouts and stages: the fixed-function resolve runs as a copy,
    // the shader variant as a draw that samples the multisampled texture.
    if (shaderLibrary.usesHardwareResolve) {
        const RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                 {resolvedTexture.get(), RenderTextureLayout::RESOLVE_DEST}};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, barriers, 2);
        list.resolveTexture(resolvedTexture.get(), texture.get());
    } else {
        const RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::SHADER_READ},
                                                 {resolvedTexture.get(), RenderTextureLayout::COLOR_WRITE}};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
        if (!resolveSet) {
            resolveSet = std::make_unique<TextureCopyDescriptorSet>(worker->device);
            resolveSet->get()->setTexture(resolveSet->gInput, texture.get(), RenderTextureLayout::SHADER_READ,
                                          textureView.get());
        }
        // isMultisampled holds at this point, so the draw lands in the resolved image and not back
        // in the texture it reads.
        recordCopyDraw(worker, resolveSet->get(), 0, 0, width, height, shaderLibrary);
    }
    // Cleared only after the copy is recorded. Later passes in the same list set it again through
    // markDirty.
    dirty = 0;
}

// Resolves another target's samples straight into this one's `texture`, bypassing the source's own
// resolved copy. The source's dirty flag therefore stays as it was, and a later resolve of the
// source still does its work.
void RenderTarget::resolveFrom(RenderWorker* worker, RenderTarget* source,
                               const ShaderLibrary& shaderLibrary) {
    // The sizes may differ because each target grows on its own. With a source of 1280 x 960 and a
    // target of 1920 x 720, the region is 1280 x 720 and the rest of the target keeps its pixels.
    const std::uint32_t copyWidth = std::min(source->width, width);
    const std::uint32_t copyHeight = std::min(source->height, height);
    ferrin::RenderCommandList& list = *worker->commandList;
    // Needs the region capability too, because a resolve of whole textures cannot handle differing
    // sizes. Without it the shader draw does the same job.
    if (shaderLibrary.usesHardwareResolve && worker->device->getCapabilities().textureRegionResolve) {
        const RenderTextureBarrier barriers[] = {{source->texture.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                 {texture.get(), RenderTextureLayout::RESOLVE_DEST}};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, barriers, 2);
        const ferrin::RenderRect region = rectOf(0, 0, copyWidth, copyHeight);
        list.resolveTextureRegion(texture.get(), 0, 0, source->texture.get(), &region,
                                  ferrin::RenderResolveMode::AVERAGE);
    } else {
        const RenderTextureBarrier barriers[] = {{source->texture.get(), RenderTextureLayout::SHADER_READ},
                                                 {texture.get(), RenderTextureLayout::COLOR_WRITE}};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
        // The same set that the source's resolve uses, with the same binding, so whichever runs
        // first creates it for both.
        if (!source->resolveSet) {
            source->resolveSet = std::make_unique<TextureCopyDescriptorSet>(worker->device);
            source->resolveSet->get()->setTexture(source->resolveSet->gInput, source->texture.get(),
                                                  RenderTextureLayout::SHADER_READ,
                                                  source->textureView.get());
        }
        recordCopyDraw(worker, source->resolveSet->get(), 0, 0, copyWidth, copyHeight, shaderLibrary);
    }
    // The pixels are laid out as in the source, so the values that describe their scale and offset
    // must come along for later passes to interpret them correctly.
    resolutionScale = source->resolutionScale;
    downsampleMultiplier = source->downsampleMultiplier;
    misalignment = source->misalignment;
    downsampleMisalignment = source->downsampleMisalignment;
}

// Records no barriers: the caller must already have made the input readable and the destination a
// colour target. It also leaves the dirty flag alone, because marking a multisampled target would
// let the next resolve overwrite what was just drawn into the resolved image.
void RenderTarget::recordCopyDraw(RenderWorker* worker, ferrin::RenderDescriptorSet* descriptorSet,
                                  std::uint32_t x, std::uint32_t y, std::uint32_t copyWidth,
                                  std::uint32_t copyHeight, const ShaderLibrary& shaderLibrary) {
    ferrin::RenderFramebuffer* target = isMultisampled() ? resolvedFramebuffer() : colorFramebuffer();
    const TextureCopyCB constants{{static_cast<float>(x), static_cast<float>(y)},
                                  {static_cast<float>(copyWidth), static_cast<float>(copyHeight)}};
    ferrin::RenderCommandList& list = *worker->commandList;
    bindGraphics(list, target, shaderLibrary.textureCopyMS, descriptorSet, &constants, sizeof(constants),
                 viewportOf(x, y, copyWidth, copyHeight), rectOf(x, y, copyWidth, copyHeight));
    list.drawInstanced(3, 1, 0, 0);
}

void RenderTarget::downsample(RenderWorker* worker, const ShaderLibrary& shaderLibrary) {
    // A multiplier of 0 would divide by zero; it stands for no downsampling.
    const std::uint32_t m = std::max(downsampleMultiplier, 1u);
    // The filter reads through getTexture, so the resolved copy has to be current first.
    resolve(worker, shaderLibrary);
    // The output size depends on the multiplier, so an image made for another one cannot be
    // reused. Changes of the target's own size are covered by the set-up, which drops the image.
    if (downsampledMultiplier != m) {
        downsampledTexture.reset();
    }
    // Division truncates, and the result is held at 1 because an image cannot have a zero side:
    // 1285 by 2 gives 642, while a width of 3 by 4 gives 1.
    const std::uint32_t outWidth = width < m ? 1 : width / m;
    const std::uint32_t outHeight = height < m ? 1 : height / m;
    if (!downsampledTexture) {
        ferrin::RenderTextureDesc desc;
        desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
        desc.width = outWidth;
        desc.height = outHeight;
        desc.format = colorBufferFormat(usesHDR != 0);
        desc.flags = ferrin::RenderTextureFlag::STORAGE | ferrin::RenderTextureFlag::UNORDERED_ACCESS;
        downsampledTexture = worker->device->createTexture(desc);
        if (downsampledTexture) {
            downsampledTexture->setName("Render Target Downsampled");
        }
        // Records what the image was made with, which may differ from a `downsampleMultiplier` set
        // afterwards.
        downsampledMultiplier = m;
        downsampleSetBound_ = false;
    }
    if (!downsampleSet) {
        downsampleSet = std::make_unique<BoxFilterDescriptorSet>(worker->device);
        downsampleSetBound_ = false;
    }
    if (!downsampleSetBound_) {
        // A new output image must reach the set, or the filter would write into the released one.
        downsampleSet->get()->setTexture(downsampleSet->gInput, getTexture(),
                                         RenderTextureLayout::SHADER_READ, getTextureView());
        downsampleSet->get()->setTexture(downsampleSet->gOutput, downsampledTexture.get(),
                                         RenderTextureLayout::GENERAL, nullptr);
        downsampleSetBound_ = true;
    }
    // The filter receives the input size and the factor in each direction. The misalignment shifts
    // the horizontal direction only.
    const BoxFilterCB constants{{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)},
                                {static_cast<std::int32_t>(m), static_cast<std::int32_t>(m)},
                                {downsampleMisalignment, 0}};
    const RenderTextureBarrier barriers[] = {{getTexture(), RenderTextureLayout::SHADER_READ},
                                             {downsampledTexture.get(), RenderTextureLayout::GENERAL}};
    ferrin::RenderCommandList& list = *worker->commandList;
    list.barriers(RenderBarrierStage::COMPUTE, nullptr, 0, barriers, 2);
    list.setPipeline(shaderLibrary.boxFilter.pipeline.get());
    list.setComputePipelineLayout(shaderLibrary.boxFilter.pipelineLayout.get());
    list.setComputePushConstants(0, &constants, 0, sizeof(constants));
    list.setComputeDescriptorSet(downsampleSet->get(), 0);
    // Rounds the output size up to whole groups of 8, so the last partial group is dispatched too:
    // 1285 by 2 gives 642 pixels and (642 + 7) / 8 = 81 groups, covering 648. Keep the sizes here
    // in step with those of the output image.
    list.dispatch(width < m ? 1 : (width / m + 7) / 8, height < m ? 1 : (height / m + 7) / 8, 1);
}

// For a multisampled colour target the result is only as fresh as the last resolve. The view
// getter tests the same member, so texture and view always belong together.
ferrin::RenderTexture* RenderTarget::getTexture() const {
    return resolvedTexture ? resolvedTexture.get() : texture.get();
}

ferrin::RenderTextureView* RenderTarget::getTextureView() const {
    return resolvedTexture ? resolvedTextureView.get() : textureView.get();
}

// Computed from sizes and formats, without any padding the driver adds. A colour target of 1280 x
// 960 with 4 samples and no HDR counts 1,228,800 x 4 x 4 = 19,660,800 bytes plus 4,915,200 for the
// resolved copy.
std::uint64_t RenderTarget::memoryBytes() const {
    // Widened before multiplying, so that large targets do not overflow 32 bits.
    const std::uint64_t pixels = std::uint64_t(width) * height;
    const std::uint64_t samples = std::max(multisampling.sampleCount, 1u);
    const std::uint64_t colorSize = ferrin::renderFormatSize(colorBufferFormat(usesHDR != 0));
    std::uint64_t bytes = 0;
    if (texture) bytes += pixels * samples * ferrin::renderFormatSize(format);
    if (resolvedTexture) bytes += pixels * colorSize;
    if (dummyTexture) bytes += pixels * samples * colorSize;
    if (downsampledTexture) {
        // Uses the multiplier the image was created with, and the same truncation and minimum of 1
        // as downsample.
        const std::uint64_t m = std::max(downsampledMultiplier, 1u);
        bytes += std::max<std::uint64_t>(width / m, 1) * std::max<std::uint64_t>(height / m, 1) * colorSize;
    }
    return bytes;
}

} // namespace Lumara
