/*
 * Owns one VkSemaphore from construction to destruction.
 */
#include "ferrin/vulkan/command_semaphore.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

VulkanCommandSemaphore::VulkanCommandSemaphore(VulkanDevice& device) : device_(device) {
    VkSemaphoreCreateInfo createInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    const VkResult result = vkCreateSemaphore(device_.vk(), &createInfo, nullptr, &semaphore_);
    if (result != VK_SUCCESS) {
        // A null handle is what marks the failure: isValid() tests it, the queue leaves such
        // semaphores out of its submissions, and the destructor skips them.
        semaphore_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateSemaphore", result);
    }
}

VulkanCommandSemaphore::~VulkanCommandSemaphore() {
    if (semaphore_ != VK_NULL_HANDLE) vkDestroySemaphore(device_.vk(), semaphore_, nullptr);
}

} // namespace ferrin
