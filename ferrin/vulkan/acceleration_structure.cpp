/*
 * Creates a ray-tracing structure over a range of the caller's buffer and destroys the handle with
 * the object. A refused description or a failed driver call is reported and leaves the handle
 * null, which isValid shows and the destructor tests. The buffer is not owned here, so the caller
 * must keep it alive as long as the structure is in use.
 */
#include "ferrin/vulkan/acceleration_structure.h"

#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

VulkanAccelerationStructure::VulkanAccelerationStructure(VulkanDevice& device,
                                                         const RenderAccelerationStructureDesc& desc)
    : device_(device), type_(desc.type) {
    const auto* buffer = static_cast<const VulkanBuffer*>(desc.buffer.buffer);
    VkAccelerationStructureCreateInfoKHR structureInfo{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR};
    // A missing buffer becomes a null handle here, so the check below catches it together with a
    // failed one.
    structureInfo.buffer = buffer ? buffer->vk() : VK_NULL_HANDLE;
    structureInfo.offset = desc.buffer.offset;
    structureInfo.size = desc.size;
    structureInfo.type = toVkAccelerationStructureType(desc.type);
    // Without ray tracing the device has no such entry point; a buffer that failed has no handle.
    if (!device_.getCapabilities().raytracing || structureInfo.buffer == VK_NULL_HANDLE ||
        structureInfo.type == VK_ACCELERATION_STRUCTURE_TYPE_MAX_ENUM_KHR) {
        reportVulkanFailure("vkCreateAccelerationStructureKHR", refusedValueResult);
        return;
    }
    const VkResult result =
        vkCreateAccelerationStructureKHR(device_.vk(), &structureInfo, nullptr, &structure_);
    if (result != VK_SUCCESS) {
        structure_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateAccelerationStructureKHR", result);
    }
}

VulkanAccelerationStructure::~VulkanAccelerationStructure() {
    if (structure_ != VK_NULL_HANDLE) vkDestroyAccelerationStructureKHR(device_.vk(), structure_, nullptr);
}

} // namespace ferrin
