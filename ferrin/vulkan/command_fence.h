// The Vulkan command fence: a VkFence that one submission signals and the CPU waits on.
#pragma once

#include "ferrin/render_sync.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <atomic>

namespace ferrin {

class VulkanDevice;

class VulkanCommandFence final : public RenderCommandFence {
public:
    // Unsignalled.
    explicit VulkanCommandFence(VulkanDevice& device);
    ~VulkanCommandFence() override;

    bool isValid() const { return fence_ != VK_NULL_HANDLE; }
    VkFence vk() const { return fence_; }

    // Set by a submission that signals the fence, cleared by the wait that sees it signalled: a
    // wait with nothing pending returns at once instead of blocking forever.
    void markSubmitted() { submitted_.store(true, std::memory_order_release); }
    bool takeSubmitted() { return submitted_.exchange(false, std::memory_order_acq_rel); }
    void restoreSubmitted() { submitted_.store(true, std::memory_order_release); }

private:
    VkFence fence_ = VK_NULL_HANDLE;
    VulkanDevice& device_;
    std::atomic<bool> submitted_{false};
};

} // namespace ferrin
