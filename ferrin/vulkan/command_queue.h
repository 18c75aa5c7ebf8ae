// The Vulkan command queue: placed on the least-loaded platform queue of its family, whose mutex it
// shares with every other command queue placed there, so submissions and presents on one platform
// queue never overlap.
#pragma once

#include "ferrin/render_command_queue.h"
#include "ferrin/render_enums.h"
#include "ferrin/vulkan/platform_queue.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>
#include <set>

namespace ferrin {

class VulkanDevice;
class VulkanSwapChain;

class VulkanCommandQueue final : public RenderCommandQueue {
public:
    VulkanCommandQueue(VulkanDevice& device, RenderCommandListType type);
    ~VulkanCommandQueue() override;

    // Null (after a failure line) when the list or the swap chain cannot be made.
    std::unique_ptr<RenderCommandList> createCommandList() override;
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) override;
    void executeCommandLists(const RenderCommandList* const* commandLists, std::uint32_t commandListCount,
                             RenderCommandSemaphore* const* waitSemaphores, std::uint32_t waitSemaphoreCount,
                             RenderCommandSemaphore* const* signalSemaphores,
                             std::uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) override;
    void waitForCommandFence(RenderCommandFence* fence) override;

    VulkanDevice& device() const { return device_; }
    RenderCommandListType type() const { return type_; }
    std::uint32_t familyIndex() const { return familyIndex_; }
    // Placed on a platform queue.
    bool isValid() const { return queue_ != nullptr; }
    // Null when the family has no queue to place on.
    VulkanPlatformQueue* platformQueue() const { return queue_; }
    std::uint32_t queueIndex() const { return queueIndex_; }
    // The swap chains presenting on this queue; each adds itself when made and removes itself when
    // destroyed.
    std::set<VulkanSwapChain*>& swapChains() { return swapChains_; }

private:
    VulkanDevice& device_;
    RenderCommandListType type_;
    std::uint32_t familyIndex_ = 0;
    VulkanPlatformQueue* queue_ = nullptr;
    std::uint32_t queueIndex_ = 0;
    std::set<VulkanSwapChain*> swapChains_;
};

} // namespace ferrin
