// A frame of the menus' render interface: the frame's start, the immediate draws, the scissor and
// transform state, and the composite of the multisampled target at its end.
#include "ui/rml_render_interface_impl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zanthui {

namespace {

// Records a layout change for one texture and no buffers, for use by the graphics stages. The
// resolve in endFrame needs the copy stage and so records its own barriers.
void transition(ferrin::RenderCommandList& list, ferrin::RenderTexture* texture,
                ferrin::RenderTextureLayout layout) {
    const ferrin::RenderTextureBarrier barrier{texture, layout};
    list.barriers(ferrin::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
}

} // namespace

// Called when the frame size changes or no target exists yet. The framebuffer is dropped first
// because it was made from the target about to be replaced.
void RmlRenderInterface_Lumara_impl::createMultisampleTargets(std::uint32_t width, std::uint32_t height) {
    multisampleFramebuffer_.reset();
    ferrin::RenderTextureDesc desc;
    desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.format = menuTargetFormat;
    desc.flags = ferrin::RenderTextureFlag::RENDER_TARGET;
    resolveTexture_ = device_->createTexture(desc);
    // The description has just made the one-sample resolve image; reusing it with only the sample
    // count changed keeps size and format equal, as a resolve requires.
    desc.multisampling.sampleCount = ferrin::RenderSampleCount::COUNT_8;
    multisampleTarget_ = device_->createTexture(desc);
    const ferrin::RenderTexture* attachment = multisampleTarget_.get();
    ferrin::RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = &attachment;
    framebufferDesc.colorAttachmentsCount = 1;
    multisampleFramebuffer_ = device_->createFramebuffer(framebufferDesc);
    // The descriptor set outlives a size change, so it has to be pointed at the new image;
    // otherwise the composite would sample the destroyed one.
    resolveSet_->get()->setTexture(resolveSet_->gTexture, resolveTexture_.get(),
                                   ferrin::RenderTextureLayout::SHADER_READ, nullptr);
}

// Must come before the frame's draws: it stores the command list RenderGeometry records into and
// maps the buffers it fills. Without multisampling no framebuffer is set here, so draws go to the
// one already bound on the list.
void RmlRenderInterface_Lumara_impl::beginFrame(ferrin::RenderCommandList* commandList, std::uint32_t width,
                                                std::uint32_t height) {
    commandList_ = commandList;
    const bool multisampled = sampleCount_ == 8;
    // Compares with the last frame's size, so it has to run before frameWidth_ and frameHeight_
    // are updated below. Going from 1280 by 720 to 1920 by 1080 makes new targets once; later
    // frames of that size keep them.
    if (multisampled && (width != frameWidth_ || height != frameHeight_ || multisampleTarget_ == nullptr)) {
        createMultisampleTargets(width, height);
    }
    commandList->setPipeline(multisampled ? multisamplePipeline_.get() : pipeline_.get());
    commandList->setGraphicsPipelineLayout(pipelineLayout_.get());
    commandList->setGraphicsDescriptorSet(samplerSet_->get(), 0);

    frameWidth_ = width;
    frameHeight_ = height;
    // Maps pixels to clip space with y growing downwards: in a 1920 by 1080 frame the point 960,
    // 540 lands on 0, 0, the centre.
    projection_ = zanth::doc::Matrix4f::project_ortho(0.0f, static_cast<float>(width),
                                                      static_cast<float>(height), 0.0f, -10000.0f, 10000.0f);
    // A transform set earlier stays in force, so the product is formed again with the new
    // projection.
    combined_ = projection_ * transform_;

    // Emptied once a frame, before any reserve of this frame can add to it.
    retired_.clear();
    vertexBuffer_.map();
    indexBuffer_.map();

    if (multisampled) {
        transition(*commandList, multisampleTarget_.get(), ferrin::RenderTextureLayout::COLOR_WRITE);
        commandList->setFramebuffer(multisampleFramebuffer_.get());
        // Cleared to zero alpha so that pixels the menu leaves untouched do not change the image
        // underneath when the target is blended over it.
        commandList->clearColor(0, {0.0f, 0.0f, 0.0f, 0.0f}, nullptr, 0);
    }
}

// Ends what beginFrame started. With eight samples it resolves the menu's target into a plain
// texture and draws that over the given framebuffer; with one sample the draws are already in
// place and only the unmapping remains.
void RmlRenderInterface_Lumara_impl::endFrame(ferrin::RenderCommandList* commandList,
                                              ferrin::RenderFramebuffer* framebuffer) {
    if (sampleCount_ == 8 && multisampleTarget_ != nullptr) {
        ferrin::RenderTextureBarrier toResolve[2] = {
            {multisampleTarget_.get(), ferrin::RenderTextureLayout::RESOLVE_SOURCE},
            {resolveTexture_.get(), ferrin::RenderTextureLayout::RESOLVE_DEST},
        };
        // Both images change layout together, ahead of the resolve that reads one and writes the
        // other; the result then moves on to SHADER_READ for the composite.
        commandList->barriers(ferrin::RenderBarrierStage::COPY, nullptr, 0, toResolve, 2);
        commandList->resolveTexture(resolveTexture_.get(), multisampleTarget_.get());
        transition(*commandList, resolveTexture_.get(), ferrin::RenderTextureLayout::SHADER_READ);
        commandList->setFramebuffer(framebuffer);
        // The framebuffer drawn to from here has one sample, so the one-sample pipeline replaces
        // the multisample one that beginFrame set.
        commandList->setPipeline(pipeline_.get());
        commandList->setGraphicsPipelineLayout(pipelineLayout_.get());
        commandList->setGraphicsDescriptorSet(samplerSet_->get(), 0);
        commandList->setGraphicsDescriptorSet(resolveSet_->get(), 1);
        const ferrin::RenderViewport viewport{
            0.0f, 0.0f, static_cast<float>(frameWidth_), static_cast<float>(frameHeight_), 0.0f, 1.0f};
        commandList->setViewports(&viewport, 1);
        const ferrin::RenderRect whole{0, 0, static_cast<std::int32_t>(frameWidth_),
                                       static_cast<std::int32_t>(frameHeight_)};
        // The last menu draw may have left a smaller scissor on the list, which would cut the
        // composite off.
        commandList->setScissors(&whole, 1);
        const ferrin::RenderVertexBufferView view{{triangleBuffer_.buffer.get(), 0},
                                                  triangleBuffer_.capacity};
        const ferrin::RenderInputSlot slot{0, sizeof(zanth::doc::Vertex),
                                           ferrin::RenderInputSlotClassification::PER_VERTEX_DATA};
        commandList->setVertexBuffers(0, &view, 1, &slot);
        // The triangle's corners are already clip coordinates, so the matrix is the identity and
        // the translation zero. This goes through commandList_, which is why that pointer is
        // cleared only at the very end.
        pushConstants(zanth::doc::Matrix4f::identity(), {0.0f, 0.0f});
        commandList->drawInstanced(3, 1, 0, 0);
    }
    vertexBuffer_.unmap();
    indexBuffer_.unmap();
    // From here until the next beginFrame, RenderGeometry returns without drawing.
    commandList_ = nullptr;
}

// Needs commandList_ set, so it may be called only between beginFrame and endFrame. The copy takes
// 64 bytes, the 16 floats of the matrix in their stored order.
void RmlRenderInterface_Lumara_impl::pushConstants(const zanth::doc::Matrix4f& matrix,
                                                   zanth::doc::Vec2 translation) {
    MenuPushConstants constants{};
    std::memcpy(constants.transform, matrix.values.data(), sizeof(constants.transform));
    constants.translation[0] = translation.x;
    constants.translation[1] = translation.y;
    commandList_->setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
}

TextureEntry* RmlRenderInterface_Lumara_impl::drawTexture(zanth::doc::TextureHandle handle) {
    if (handle > 1 && textures_.count(handle) == 0) {
        // Engine and interface disagree about a texture; drawing it transparent keeps the frame going.
        if (!unknownHandleReported_) {
            std::fprintf(stderr, "[zanth-ui] draw with unknown texture handle %llu; drawn transparent\n",
                         static_cast<unsigned long long>(handle));
            // Reported once in the object's lifetime, so a document drawing with a lost handle
            // each frame does not flood the log.
            unknownHandleReported_ = true;
        }
        handle = 1;
    }
    if (handle <= 1 && textures_.count(handle) == 0) {
        const std::uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        const std::uint8_t clear[4] = {0, 0, 0, 0};
        if (!uploadTexture(handle, handle == 0 ? white : clear, 1, 1)) return nullptr;
    }
    return &textures_.at(handle);
}

// Copies one batch of triangles into the mapped buffers and records its draw with the current
// scissor and transform. A batch that is empty, too large, without a texture or without buffer
// space is dropped and the frame goes on.
void RmlRenderInterface_Lumara_impl::RenderGeometry(const zanth::doc::Vertex* vertices, int vertexCount,
                                                    const std::uint32_t* indices, int indexCount,
                                                    zanth::doc::TextureHandle texture,
                                                    zanth::doc::Vec2 translation) {
    if (commandList_ == nullptr || vertexCount <= 0 || indexCount <= 0) return;
    TextureEntry* entry = drawTexture(texture);
    if (entry == nullptr) return;

    // Sizes are computed in 64 bits because the buffer views take 32: 1,073,741,824 indices of 4
    // bytes make 4,294,967,296 bytes, one more than fits, and would wrap to 0.
    const std::uint64_t vertexBytes = std::uint64_t(vertexCount) * sizeof(zanth::doc::Vertex);
    const std::uint64_t indexBytes = std::uint64_t(indexCount) * sizeof(std::uint32_t);
    if (vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX) return;
    std::uint32_t vertexOffset = 0;
    std::uint32_t indexOffset = 0;
    if (!vertexBuffer_.reserve(*device_, static_cast<std::uint32_t>(vertexBytes), retired_, vertexOffset) ||
        !indexBuffer_.reserve(*device_, static_cast<std::uint32_t>(indexBytes), retired_, indexOffset)) {
        return;
    }
    // The mapped pointers are read only after both reserves, since a reserve is handed the device
    // and the retired list and may change the buffer.
    std::memcpy(vertexBuffer_.mapped + vertexOffset, vertices, vertexBytes);
    std::memcpy(indexBuffer_.mapped + indexOffset, indices, indexBytes);

    ferrin::RenderCommandList& list = *commandList_;
    const ferrin::RenderViewport viewport{
        0.0f, 0.0f, static_cast<float>(frameWidth_), static_cast<float>(frameHeight_), 0.0f, 1.0f};
    list.setViewports(&viewport, 1);
    ferrin::RenderRect scissor{0, 0, static_cast<std::int32_t>(frameWidth_),
                               static_cast<std::int32_t>(frameHeight_)};
    // The engine gives a corner and a size, the rectangle wants its edges: x 100 with width 300
    // becomes left 100 and right 400.
    if (scissorEnabled_)
        scissor = {scissorX_, scissorY_, scissorX_ + scissorWidth_, scissorY_ + scissorHeight_};
    list.setScissors(&scissor, 1);

    const ferrin::RenderIndexBufferView indexView{{indexBuffer_.buffer.get(), indexOffset},
                                                  static_cast<std::uint32_t>(indexBytes),
                                                  ferrin::RenderFormat::R32_UINT};
    list.setIndexBuffer(&indexView);
    // Both views start at this batch's own offset, so its indices count from 0 and the draw needs
    // no base vertex or first index.
    const ferrin::RenderVertexBufferView vertexView{{vertexBuffer_.buffer.get(), vertexOffset},
                                                    static_cast<std::uint32_t>(vertexBytes)};
    const ferrin::RenderInputSlot slot{0, sizeof(zanth::doc::Vertex),
                                       ferrin::RenderInputSlotClassification::PER_VERTEX_DATA};
    list.setVertexBuffers(0, &vertexView, 1, &slot);

    // The barrier is recorded at a texture's first draw only; the flag stays with the entry, so
    // later draws and frames skip it.
    if (!entry->shaderReadOnList) {
        transition(list, entry->texture.get(), ferrin::RenderTextureLayout::SHADER_READ);
        entry->shaderReadOnList = true;
    }
    list.setGraphicsDescriptorSet(entry->set->get(), 1);
    pushConstants(combined_, translation);
    list.drawIndexedInstanced(static_cast<std::uint32_t>(indexCount), 1, 0, 0, 0);
}

void RmlRenderInterface_Lumara_impl::EnableScissorRegion(bool enable) {
    scissorEnabled_ = enable;
}

// Only stored; the next RenderGeometry applies it, and only if the scissor is enabled.
void RmlRenderInterface_Lumara_impl::SetScissorRegion(int x, int y, int width, int height) {
    scissorX_ = x;
    scissorY_ = y;
    scissorWidth_ = width;
    scissorHeight_ = height;
}

// A null transform means back to the identity. Draws already recorded keep the matrix pushed with
// them; the new product serves the ones that follow.
void RmlRenderInterface_Lumara_impl::SetTransform(const zanth::doc::Matrix4f* transform) {
    transform_ = transform != nullptr ? *transform : zanth::doc::Matrix4f::identity();
    combined_ = projection_ * transform_;
}

} // namespace zanthui
