#include "ferrin/vulkan/stand_ins.h"

#include "ferrin/render_acceleration_structure.h"
#include "ferrin/render_command_list.h"
#include "ferrin/render_descriptor_set.h"
#include "ferrin/render_framebuffer.h"
#include "ferrin/render_pipeline.h"
#include "ferrin/render_query_pool.h"
#include "ferrin/render_sampler.h"
#include "ferrin/render_swap_chain.h"
#include "ferrin/render_texture.h"
#include "ferrin/vulkan/device.h"

#include <cstdio>

namespace ferrin {

void reportStandIn(const char* operation) {
    std::fprintf(stderr, "[ferrin] %s is not built yet in the Vulkan back end.\n", operation);
    std::fflush(stderr);
}

VkCommandBuffer commandBufferOf(const RenderCommandList*) {
    reportStandIn("executeCommandLists with command lists");
    return VK_NULL_HANDLE;
}

std::unique_ptr<RenderDescriptorSet> VulkanDevice::createDescriptorSet(const RenderDescriptorSetDesc&) {
    return standIn<RenderDescriptorSet>("createDescriptorSet");
}

std::unique_ptr<RenderShader> VulkanDevice::createShader(const void*, std::uint64_t, const char*,
                                                         RenderShaderFormat) {
    return standIn<RenderShader>("createShader");
}

std::unique_ptr<RenderSampler> VulkanDevice::createSampler(const RenderSamplerDesc&) {
    return standIn<RenderSampler>("createSampler");
}

std::unique_ptr<RenderPipeline> VulkanDevice::createComputePipeline(const RenderComputePipelineDesc&) {
    return standIn<RenderPipeline>("createComputePipeline");
}

std::unique_ptr<RenderPipeline> VulkanDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc&) {
    return standIn<RenderPipeline>("createGraphicsPipeline");
}

std::unique_ptr<RenderPipeline> VulkanDevice::createRaytracingPipeline(const RenderRaytracingPipelineDesc&,
                                                                       const RenderPipeline*) {
    return standIn<RenderPipeline>("createRaytracingPipeline");
}

std::unique_ptr<RenderTexture> VulkanDevice::createTexture(const RenderTextureDesc&) {
    return standIn<RenderTexture>("createTexture");
}

std::unique_ptr<RenderAccelerationStructure>
VulkanDevice::createAccelerationStructure(const RenderAccelerationStructureDesc&) {
    return standIn<RenderAccelerationStructure>("createAccelerationStructure");
}

std::unique_ptr<RenderPipelineLayout> VulkanDevice::createPipelineLayout(const RenderPipelineLayoutDesc&) {
    return standIn<RenderPipelineLayout>("createPipelineLayout");
}

std::unique_ptr<RenderFramebuffer> VulkanDevice::createFramebuffer(const RenderFramebufferDesc&) {
    return standIn<RenderFramebuffer>("createFramebuffer");
}

std::unique_ptr<RenderQueryPool> VulkanDevice::createQueryPool(std::uint32_t) {
    return standIn<RenderQueryPool>("createQueryPool");
}

// Needs the shader-group handles of a ray-tracing pipeline; the table's layout is
// layoutShaderBindingTable's.
void VulkanDevice::setShaderBindingTableInfo(RenderShaderBindingTableInfo&, const RenderShaderBindingGroups&,
                                             const RenderPipeline*, RenderDescriptorSet* const*,
                                             std::uint32_t) {
    reportStandIn("setShaderBindingTableInfo");
}

} // namespace ferrin
