// The Vulkan graphics pipeline, built state by state from its description, with a render pass of its
// own that is compatible with the framebuffers it draws into. Viewport and scissor are dynamic, and
// depth bias when asked; so are depth and blending for a pipeline that allows derivatives, on
// devices that can set them, and its derivatives then share its compiled program.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/vulkan/graphics_pipeline_derivation.h"
#include "ferrin/vulkan/pipeline.h"

#include <cstdint>
#include <memory>

namespace ferrin {

class VulkanGraphicsPipeline final : public VulkanPipeline {
public:
    VulkanGraphicsPipeline(VulkanDevice& device, const RenderGraphicsPipelineDesc& desc);
    ~VulkanGraphicsPipeline() override;

    VkRenderPass renderPass() const { return renderPass_; }
    // The depth and blend states to set when the pipeline is bound; null when they are built in.
    const GraphicsBoundState* boundState() const { return dynamicBound_ ? &boundState_ : nullptr; }

    // A render pass for colour attachments of these formats in order and a depth attachment (none
    // when depthFormat is VK_FORMAT_UNDEFINED), all of one sample count, every attachment loaded and
    // stored. Null after the failure line when it cannot be made.
    static VkRenderPass createRenderPass(VulkanDevice& device, const VkFormat* colorFormats,
                                         std::uint32_t colorCount, VkFormat depthFormat,
                                         VkSampleCountFlagBits sampleCount);

private:
    struct Program;

    // This pipeline's program when a pipeline of `desc` derived from it may share it; null otherwise.
    std::shared_ptr<const Program> programFor(const RenderGraphicsPipelineDesc& desc) const;

    // Owns the VkPipeline and the render pass; shared with derived pipelines.
    std::shared_ptr<const Program> program_;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    bool dynamicBound_ = false;
    GraphicsBoundState boundState_;
    // Kept while derived pipelines may ask to share the program.
    std::unique_ptr<const GraphicsProgramDescription> programDescription_;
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
