// The Vulkan pipeline layout: one descriptor set layout per set description, in set order, and the
// push-constant ranges that command lists push through.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/render_pipeline.h"
#include "ferrin/vulkan/descriptor_set_layout.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <memory>
#include <vector>

namespace ferrin {

class VulkanDevice;

class VulkanPipelineLayout final : public RenderPipelineLayout {
public:
    VulkanPipelineLayout(VulkanDevice& device, const RenderPipelineLayoutDesc& desc);
    ~VulkanPipelineLayout() override;

    bool isValid() const { return layout_ != VK_NULL_HANDLE; }
    VkPipelineLayout vk() const { return layout_; }
    // In description order; the command list's rangeIndex selects one.
    const std::vector<VkPushConstantRange>& pushConstantRanges() const { return pushConstantRanges_; }
    // Set i of the layout is entry i.
    const std::vector<std::unique_ptr<VulkanDescriptorSetLayout>>& setLayouts() const { return setLayouts_; }

private:
    VkPipelineLayout layout_ = VK_NULL_HANDLE;
    std::vector<VkPushConstantRange> pushConstantRanges_;
    std::vector<std::unique_ptr<VulkanDescriptorSetLayout>> setLayouts_;
    VulkanDevice& device_;
};

} // namespace ferrin
