#include "ferrin/vulkan/pipeline_layout.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

namespace {

thread_local std::vector<VkDescriptorSetLayout> setLayoutScratch;

} // namespace

VulkanPipelineLayout::VulkanPipelineLayout(VulkanDevice& device, const RenderPipelineLayoutDesc& desc)
    : device_(device) {
    // The range's binding and set, the root descriptors, isLocal and allowInputLayout are Direct3D 12's.
    for (std::uint32_t i = 0; i < desc.pushConstantRangesCount; ++i) {
        const RenderPushConstantRange& range = desc.pushConstantRanges[i];
        pushConstantRanges_.push_back({toVkShaderStageFlags(range.stageFlags), range.offset, range.size});
    }
    std::vector<VkDescriptorSetLayout>& handles = setLayoutScratch;
    handles.clear();
    bool acceptable = true;
    for (std::uint32_t i = 0; i < desc.descriptorSetDescsCount; ++i) {
        setLayouts_.push_back(
            std::make_unique<VulkanDescriptorSetLayout>(device_, desc.descriptorSetDescs[i]));
        acceptable = acceptable && setLayouts_.back()->isValid();
        handles.push_back(setLayouts_.back()->vk());
    }
    // A set layout that failed has already said so; its null handle must not reach the driver.
    if (!acceptable) {
        reportVulkanFailure("vkCreatePipelineLayout", refusedValueResult);
        return;
    }
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = static_cast<std::uint32_t>(handles.size());
    layoutInfo.pSetLayouts = handles.empty() ? nullptr : handles.data();
    layoutInfo.pushConstantRangeCount = static_cast<std::uint32_t>(pushConstantRanges_.size());
    layoutInfo.pPushConstantRanges = pushConstantRanges_.empty() ? nullptr : pushConstantRanges_.data();
    const VkResult result = vkCreatePipelineLayout(device_.vk(), &layoutInfo, nullptr, &layout_);
    if (result != VK_SUCCESS) {
        layout_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreatePipelineLayout", result);
    }
}

VulkanPipelineLayout::~VulkanPipelineLayout() {
    // The set layouts go after it, with the members.
    if (layout_ != VK_NULL_HANDLE) vkDestroyPipelineLayout(device_.vk(), layout_, nullptr);
}

} // namespace ferrin
