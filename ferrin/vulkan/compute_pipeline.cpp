/*
 * Builds a compute pipeline in its constructor from a pipeline layout, one shader and its
 * specialisation constants. The inputs are checked first, and either a refusal or a driver error
 * is reported and leaves the object without a pipeline.
 */
#include "ferrin/vulkan/compute_pipeline.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/shader.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

namespace {

// Reused by each construction on the same thread; the create info points into it, so it must not
// be reassigned before the driver call returns.
thread_local SpecializationConstants computeSpecialization;

} // namespace

VulkanComputePipeline::VulkanComputePipeline(VulkanDevice& device, const RenderComputePipelineDesc& desc)
    : VulkanPipeline(device, RenderPipelineType::COMPUTE) {
    const VkPipelineLayout layout = pipelineLayoutOf(desc.pipelineLayout);
    const VulkanShader* shader = usableShader(desc.computeShader);
    // Checked here because the driver must not be given a null layout or shader module.
    if (layout == VK_NULL_HANDLE || !shader) {
        reportVulkanFailure("vkCreateComputePipelines", refusedValueResult);
        return;
    }
    SpecializationConstants& specialization = computeSpecialization;
    specialization.assign(desc.specConstants, desc.specConstantsCount);
    VkComputePipelineCreateInfo pipelineInfo{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    pipelineInfo.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = shader->vk();
    pipelineInfo.stage.pName = shader->entryPointName().c_str();
    pipelineInfo.stage.pSpecializationInfo = specialization.info();
    pipelineInfo.layout = layout;
    // No base pipeline: -1 is Vulkan's value for an unused index.
    pipelineInfo.basePipelineIndex = -1;
    const VkResult result =
        vkCreateComputePipelines(device.vk(), VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipeline_);
    if (result != VK_SUCCESS) {
        pipeline_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateComputePipelines", result);
    }
}

} // namespace ferrin
