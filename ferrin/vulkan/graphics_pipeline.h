// The Vulkan graphics pipeline, built state by state from its description, with a render pass of its
// own that is compatible with the framebuffers it draws into. Viewport and scissor are dynamic, and
// depth bias when asked.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/vulkan/pipeline.h"

#include <cstdint>

namespace ferrin {

class VulkanGraphicsPipeline final : public VulkanPipeline {
public:
    VulkanGraphicsPipeline(VulkanDevice& device, const RenderGraphicsPipelineDesc& desc);
    ~VulkanGraphicsPipeline() override;

    VkRenderPass renderPass() const { return renderPass_; }

    // A render pass for colour attachments of these formats in order and a depth attachment (none
    // when depthFormat is VK_FORMAT_UNDEFINED), all of one sample count, every attachment loaded and
    // stored. Null after the failure line when it cannot be made.
    static VkRenderPass createRenderPass(VulkanDevice& device, const VkFormat* colorFormats,
                                         std::uint32_t colorCount, VkFormat depthFormat,
                                         VkSampleCountFlagBits sampleCount);

private:
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
};

// One viewport and scissor per render target, and one when there is none (Vulkan needs at least
// one, also for a pipeline without any attachment).
std::uint32_t graphicsViewportCount(const RenderGraphicsPipelineDesc& desc);

// Depth bias is on when it is dynamic, or when the bias, the clamp or the slope is not zero (a NaN
// is not zero; -0.0 is).
bool depthBiasEnabled(const RenderGraphicsPipelineDesc& desc);

// A sample position coordinate given in sixteenths of a pixel (-8 to 7), spread over the device's
// sample-location coordinate range.
float sampleLocationCoordinate(std::int8_t sixteenths, float rangeMin, float rangeMax);

} // namespace ferrin
