/*
 * Creates an unsignalled VkFence and destroys it with the object. If creation fails, the failure
 * is reported and the handle stays null, so isValid answers false and the destructor does nothing.
 */
#include "ferrin/vulkan/command_fence.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

VulkanCommandFence::VulkanCommandFence(VulkanDevice& device) : device_(device) {
    VkFenceCreateInfo createInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    const VkResult result = vkCreateFence(device_.vk(), &createInfo, nullptr, &fence_);
    if (result != VK_SUCCESS) {
        fence_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateFence", result);
    }
}

VulkanCommandFence::~VulkanCommandFence() {
    if (fence_ != VK_NULL_HANDLE) vkDestroyFence(device_.vk(), fence_, nullptr);
}

} // namespace ferrin
