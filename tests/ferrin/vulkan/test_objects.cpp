/*
 * Makes the device objects that Vulkan tests share, going through the ferrin::RenderDevice passed
 * in and giving the caller ownership by unique_ptr. Checks on the way use EXPECT, so a failed one
 * marks the test as failed but lets it run on. Bytes go in through a mapping in filledBuffer and
 * come back out through one in bufferBytes. SolidColorSetup makes its layout, shaders and
 * description in the constructor, and create() turns that description into a pipeline later.
 */
#include "test_objects.h"

#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/shader.h"
#include "test_shaders/solid_color.frag.h"
#include "test_shaders/solid_color.vert.h"
#include "vulkan_harness.h"

#include <cstring>

namespace ferrin_test {

using ferrin::RenderFormat;

std::unique_ptr<ferrin::RenderShader> shader(ferrin::RenderDevice& device, const std::uint8_t* code,
                                             std::size_t size) {
    auto made = device.createShader(code, size, "main", ferrin::RenderShaderFormat::SPIRV);
    // EXPECT rather than ASSERT, because gtest's fatal macros need a function that returns void.
    // The downcast is unchecked, so the device has to be a Vulkan one.
    EXPECT_TRUE(static_cast<ferrin::VulkanShader&>(*made).isValid());
    return made;
}

VkBuffer vk(const std::unique_ptr<ferrin::RenderBuffer>& buffer) {
    return static_cast<ferrin::VulkanBuffer&>(*buffer).vk();
}

std::unique_ptr<ferrin::RenderBuffer> filledBuffer(ferrin::RenderDevice& device, const void* data,
                                                   std::uint64_t size, std::uint32_t flags) {
    auto buffer = device.createBuffer({size, ferrin::RenderHeapType::UPLOAD, flags});
    void* mapped = buffer->map(0, nullptr);
    EXPECT_NE(mapped, nullptr);
    if (mapped) std::memcpy(mapped, data, size);
    buffer->unmap(0, nullptr);
    return buffer;
}

std::unique_ptr<ferrin::RenderBuffer> readbackBuffer(ferrin::RenderDevice& device, std::uint64_t size) {
    return device.createBuffer({size, ferrin::RenderHeapType::READBACK, ferrin::RenderBufferFlag::NONE});
}

std::vector<std::uint8_t> bufferBytes(ferrin::RenderBuffer& buffer, std::uint64_t size) {
    const auto* mapped = static_cast<const std::uint8_t*>(buffer.map(0, nullptr));
    EXPECT_NE(mapped, nullptr);
    std::vector<std::uint8_t> bytes;
    // Copies the bytes out, so the result stays usable after the unmap below; a failed map gives
    // an empty vector.
    if (mapped) bytes.assign(mapped, mapped + size);
    buffer.unmap(0, nullptr);
    return bytes;
}

ColorTarget colorTarget(ferrin::RenderDevice& device, std::uint32_t width, std::uint32_t height,
                        RenderFormat format, std::uint32_t sampleCount) {
    ferrin::RenderTextureDesc desc = textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, width, height,
                                                 format, ferrin::RenderTextureFlag::RENDER_TARGET);
    desc.multisampling.sampleCount = sampleCount;
    ColorTarget target;
    target.texture = device.createTexture(desc);
    // The description holds only a pointer to this local array, so the array has to stay alive
    // until createFramebuffer has been called.
    const ferrin::RenderTexture* attachments[] = {target.texture.get()};
    ferrin::RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = attachments;
    framebufferDesc.colorAttachmentsCount = 1;
    // ColorTarget declares its texture before its framebuffer, so the framebuffer is destroyed
    // first, ahead of the texture it was made from.
    target.framebuffer = device.createFramebuffer(framebufferDesc);
    return target;
}

ColorDepthTarget colorDepthTarget(ferrin::RenderDevice& device, std::uint32_t width, std::uint32_t height,
                                  RenderFormat format, std::uint32_t sampleCount) {
    ColorDepthTarget target;
    ferrin::RenderTextureDesc desc = textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, width, height,
                                                 format, ferrin::RenderTextureFlag::RENDER_TARGET);
    desc.multisampling.sampleCount = sampleCount;
    target.texture = device.createTexture(desc);
    ferrin::RenderTextureDesc depthDesc = textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, width, height,
                                                      RenderFormat::D32_FLOAT, ferrin::RenderTextureFlag::DEPTH_TARGET);
    // Colour and depth take the same sample count, as Vulkan expects of attachments used together
    // unless a mixed-samples extension is on.
    depthDesc.multisampling.sampleCount = sampleCount;
    target.depth = device.createTexture(depthDesc);
    const ferrin::RenderTexture* attachments[] = {target.texture.get()};
    ferrin::RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = attachments;
    framebufferDesc.colorAttachmentsCount = 1;
    framebufferDesc.depthAttachment = target.depth.get();
    target.framebuffer = device.createFramebuffer(framebufferDesc);
    return target;
}

// desc keeps the addresses of slot_ and position_, which are members of this object, so it must
// stay where it was built; that is why copying is deleted. The slot's 8 is the size of one
// R32G32_FLOAT position, 2 x 4 bytes, so positions are tightly packed.
SolidColorSetup::SolidColorSetup(ferrin::RenderDevice& device, RenderFormat targetFormat)
    : device_(device), colorRange_{0, 0, 0, 16, ferrin::RenderShaderStageFlag::PIXEL},
      slot_{0, 8, ferrin::RenderInputSlotClassification::PER_VERTEX_DATA},
      position_{"POSITION", 0, 0, RenderFormat::R32G32_FLOAT, 0, 0} {
    ferrin::RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.pushConstantRanges = &colorRange_;
    layoutDesc.pushConstantRangesCount = 1;
    layout = device.createPipelineLayout(layoutDesc);
    vertex = shader(device, shaders::solidColorVert);
    pixel = shader(device, shaders::solidColorFrag);
    desc.pipelineLayout = layout.get();
    desc.vertexShader = vertex.get();
    desc.pixelShader = pixel.get();
    desc.inputSlots = &slot_;
    desc.inputSlotsCount = 1;
    desc.inputElements = &position_;
    desc.inputElementsCount = 1;
    desc.renderTargetFormat[0] = targetFormat;
    desc.renderTargetCount = 1;
}

std::unique_ptr<ferrin::RenderPipeline> SolidColorSetup::create() const {
    // Reads desc as it stands at this call, so edits made beforehand take effect, and one setup
    // can make several different pipelines.
    return device_.createGraphicsPipeline(desc);
}

} // namespace ferrin_test
