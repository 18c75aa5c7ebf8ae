// Objects that several tests on a Vulkan device make the same way: shaders from the embedded test
// modules, buffers filled from or read into memory, render targets with their framebuffers, and the
// solid-colour pipeline (a 2D position per vertex, one colour pushed as a constant).
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/render_device.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ferrin_test {

std::unique_ptr<ferrin::RenderShader> shader(ferrin::RenderDevice& device, const std::uint8_t* code,
                                             std::size_t size);
template <std::size_t N>
std::unique_ptr<ferrin::RenderShader> shader(ferrin::RenderDevice& device, const std::uint8_t (&code)[N]) {
    return shader(device, code, N);
}

VkBuffer vk(const std::unique_ptr<ferrin::RenderBuffer>& buffer);

// An upload-heap buffer holding the bytes.
std::unique_ptr<ferrin::RenderBuffer> filledBuffer(ferrin::RenderDevice& device, const void* data,
                                                   std::uint64_t size, std::uint32_t flags);
std::unique_ptr<ferrin::RenderBuffer> readbackBuffer(ferrin::RenderDevice& device, std::uint64_t size);
// The first `size` bytes of a host-visible buffer.
std::vector<std::uint8_t> bufferBytes(ferrin::RenderBuffer& buffer, std::uint64_t size);

// A render-target texture and a framebuffer with it as the one colour attachment.
struct ColorTarget {
    std::unique_ptr<ferrin::RenderTexture> texture;
    std::unique_ptr<ferrin::RenderFramebuffer> framebuffer;
};
ColorTarget colorTarget(ferrin::RenderDevice& device, std::uint32_t width, std::uint32_t height,
                        ferrin::RenderFormat format, std::uint32_t sampleCount = 1);

// A render-target texture, a 32-bit float depth texture of its size and sample count, and a framebuffer
// with the two attached.
struct ColorDepthTarget {
    std::unique_ptr<ferrin::RenderTexture> texture;
    std::unique_ptr<ferrin::RenderTexture> depth;
    std::unique_ptr<ferrin::RenderFramebuffer> framebuffer;
};
ColorDepthTarget colorDepthTarget(ferrin::RenderDevice& device, std::uint32_t width, std::uint32_t height,
                                  ferrin::RenderFormat format, std::uint32_t sampleCount = 1);

// The solid-colour pipeline's layout, shaders and description; tests change the description before
// they create the pipeline.
class SolidColorSetup {
public:
    SolidColorSetup(ferrin::RenderDevice& device, ferrin::RenderFormat targetFormat);
    SolidColorSetup(const SolidColorSetup&) = delete;
    SolidColorSetup& operator=(const SolidColorSetup&) = delete;

    std::unique_ptr<ferrin::RenderPipeline> create() const;

    std::unique_ptr<ferrin::RenderPipelineLayout> layout;
    std::unique_ptr<ferrin::RenderShader> vertex;
    std::unique_ptr<ferrin::RenderShader> pixel;
    ferrin::RenderGraphicsPipelineDesc desc;

private:
    ferrin::RenderDevice& device_;
    ferrin::RenderPushConstantRange colorRange_;
    ferrin::RenderInputSlot slot_;
    ferrin::RenderInputElement position_;
};

} // namespace ferrin_test
