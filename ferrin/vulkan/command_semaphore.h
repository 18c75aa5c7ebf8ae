// The Vulkan command semaphore: a binary VkSemaphore between submissions and presents.
#pragma once

#include "ferrin/render_sync.h"
#include "ferrin/vulkan/vulkan_includes.h"

namespace ferrin {

class VulkanDevice;

class VulkanCommandSemaphore final : public RenderCommandSemaphore {
public:
    explicit VulkanCommandSemaphore(VulkanDevice& device);
    ~VulkanCommandSemaphore() override;

    bool isValid() const { return semaphore_ != VK_NULL_HANDLE; }
    VkSemaphore vk() const { return semaphore_; }

private:
    VkSemaphore semaphore_ = VK_NULL_HANDLE;
    VulkanDevice& device_;
};

} // namespace ferrin
