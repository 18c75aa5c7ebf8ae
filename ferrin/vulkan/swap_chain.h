// The Vulkan swap chain on an X11 window: construction chooses the surface's format, composite
// alpha and image count; resize makes the VkSwapchainKHR and wraps its images as textures that
// borrow them. Acquire and present go through semaphores; present holds the platform queue's lock.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/render_swap_chain.h"
#include "ferrin/vulkan/vulkan_includes.h"
#include "platform/x11_window.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ferrin {

class VulkanCommandQueue;
class VulkanTexture;

class VulkanSwapChain final : public RenderSwapChain {
public:
    VulkanSwapChain(VulkanCommandQueue& queue, const RenderSwapChainDesc& desc);
    ~VulkanSwapChain() override;

    bool present(std::uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                 std::uint32_t waitSemaphoreCount) override;
    void wait() override;
    bool resize() override;
    bool needsResize() const override;
    void setVsyncEnabled(bool enabled) override;
    bool isVsyncEnabled() const override;
    std::uint32_t getWidth() const override { return width_; }
    std::uint32_t getHeight() const override { return height_; }
    RenderTexture* getTexture(std::uint32_t textureIndex) override;
    std::uint32_t getTextureCount() const override { return desc_.textureCount; }
    // Waits at most a second for an image; a timeout answers false like any other failure.
    bool acquireTexture(RenderCommandSemaphore* signalSemaphore, std::uint32_t* textureIndex) override;
    RenderWindow getWindow() const override { return desc_.renderWindow; }
    bool isEmpty() const override;
    // 0 on devices without display timing.
    std::uint32_t getRefreshRate() const override;

    // Construction found a surface, a format and a composite alpha.
    bool isValid() const { return prepared_; }
    VkSwapchainKHR vk() const { return swapChain_; }
    VkPresentModeKHR presentMode() const { return presentMode_; }
    VkPresentModeKHR requestedPresentMode() const { return requestedPresentMode_; }
    // The format its textures were made with, and the queue it presents on.
    RenderFormat format() const { return desc_.format; }
    VulkanCommandQueue& commandQueue() const { return queue_; }

private:
    bool prepare();
    // The window's client size; 0 x 0 when it cannot be read.
    void clientSize(std::uint32_t& width, std::uint32_t& height) const;

    RenderSwapChainDesc desc_;
    VkSwapchainKHR swapChain_ = VK_NULL_HANDLE;
    VulkanCommandQueue& queue_;
    zanth::platform::X11Connection connection_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    VkSwapchainCreateInfoKHR createInfo_{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    VkSurfaceFormatKHR surfaceFormat_{};
    VkPresentModeKHR presentMode_ = VK_PRESENT_MODE_FIFO_KHR;
    VkPresentModeKHR requestedPresentMode_ = VK_PRESENT_MODE_FIFO_KHR;
    VkCompositeAlphaFlagBitsKHR compositeAlpha_ = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    std::vector<std::unique_ptr<VulkanTexture>> textures_;
    std::uint64_t presentId_ = 0;
    bool immediateAvailable_ = false;
    bool prepared_ = false;
};

} // namespace ferrin
