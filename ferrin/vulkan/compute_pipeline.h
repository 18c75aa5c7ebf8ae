// The Vulkan compute pipeline: one compute shader with its specialisation.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/vulkan/pipeline.h"

namespace ferrin {

class VulkanComputePipeline final : public VulkanPipeline {
public:
    VulkanComputePipeline(VulkanDevice& device, const RenderComputePipelineDesc& desc);
};

} // namespace ferrin
