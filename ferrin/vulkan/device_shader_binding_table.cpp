// The device's shader binding tables: the group handles of a ray-tracing pipeline laid out in the
// table's records.
#include "ferrin/vulkan/acceleration_structure_rules.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/raytracing_pipeline.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

// The descriptor sets are Direct3D 12's, which writes their tables into the records.
void VulkanDevice::setShaderBindingTableInfo(RenderShaderBindingTableInfo& tableInfo,
                                             const RenderShaderBindingGroups& groups,
                                             const RenderPipeline* pipeline, RenderDescriptorSet* const*,
                                             std::uint32_t) {
    constexpr const char* call = "vkGetRayTracingShaderGroupHandlesKHR";
    const auto* vulkanPipeline = static_cast<const VulkanPipeline*>(pipeline);
    if (!capabilities_.raytracing || !vulkanPipeline ||
        vulkanPipeline->type() != RenderPipelineType::RAYTRACING || !vulkanPipeline->isValid()) {
        reportVulkanFailure(call, refusedValueResult);
        return;
    }
    const auto& raytracingPipeline = static_cast<const VulkanRaytracingPipeline&>(*vulkanPipeline);
    const ShaderGroupHandleLayout layout{rayTracingPipelineProperties_.shaderGroupHandleSize,
                                         rayTracingPipelineProperties_.shaderGroupHandleAlignment,
                                         rayTracingPipelineProperties_.shaderGroupBaseAlignment};
    const std::uint32_t groupCount = raytracingPipeline.groupCount();
    std::vector<std::uint8_t> handles(std::size_t(groupCount) * layout.handleSize);
    const VkResult result = vkGetRayTracingShaderGroupHandlesKHR(device_, raytracingPipeline.vk(), 0,
                                                                 groupCount, handles.size(), handles.data());
    if (result != VK_SUCCESS) {
        reportVulkanFailure(call, result);
        return;
    }
    // A program index past the pipeline's groups has no handle to copy.
    if (!layoutShaderBindingTable(groups, layout, handles, groupCount, tableInfo)) {
        reportVulkanFailure(call, refusedValueResult);
    }
}

} // namespace ferrin
