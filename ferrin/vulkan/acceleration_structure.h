// The Vulkan acceleration structure: a ray-tracing structure placed in a buffer of the caller's.
#pragma once

#include "ferrin/render_acceleration_structure.h"
#include "ferrin/render_descriptions.h"
#include "ferrin/vulkan/vulkan_includes.h"

namespace ferrin {

class VulkanDevice;

class VulkanAccelerationStructure final : public RenderAccelerationStructure {
public:
    VulkanAccelerationStructure(VulkanDevice& device, const RenderAccelerationStructureDesc& desc);
    ~VulkanAccelerationStructure() override;

    bool isValid() const { return structure_ != VK_NULL_HANDLE; }
    VkAccelerationStructureKHR vk() const { return structure_; }
    RenderAccelerationStructureType type() const { return type_; }

private:
    VkAccelerationStructureKHR structure_ = VK_NULL_HANDLE;
    VulkanDevice& device_;
    RenderAccelerationStructureType type_;
};

} // namespace ferrin
