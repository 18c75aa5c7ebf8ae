/*
 * Shows rendered images in an X11 window through a VkSwapchainKHR. Construction settles the
 * surface, its format and the alpha mode but makes no swap chain, so resize must succeed before
 * acquireTexture, present or getTexture have anything to work on. A frame then acquires an index,
 * renders to that texture and presents the same index, with wait as a brake on latency.
 * setVsyncEnabled records a wish that needsResize notices and the next resize carries out. A null
 * swapChain_ is the shared sign that there is nothing to show.
 */
#include "ferrin/vulkan/swap_chain.h"

#include "ferrin/vulkan/command_queue.h"
#include "ferrin/vulkan/command_semaphore.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/interface.h"
#include "ferrin/vulkan/swap_chain_rules.h"
#include "ferrin/vulkan/texture.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"
#include "ferrin/vulkan/xlib_surface.h"

#include <algorithm>
#include <cstdio>

namespace ferrin {

namespace {

// A bounded acquire: a surface that stops handing out images shows up as a failed frame, never as a
// present thread that hangs.
constexpr std::uint64_t acquireTimeoutNs = 1'000'000'000;
// This is 100 ms; when it runs out, wait returns and the caller carries on with its frame.
constexpr std::uint64_t presentWaitTimeoutNs = 100'000'000;

// Per-thread list of the semaphores a present waits on, reused between calls.
thread_local std::vector<VkSemaphore> presentWaitScratch;

} // namespace

// The queue is kept by reference and must outlive this object, whose destructor reaches the device
// and the instance through it. After a failed prepare the object still exists, but resize refuses
// to run, so it stays empty.
VulkanSwapChain::VulkanSwapChain(VulkanCommandQueue& queue, const RenderSwapChainDesc& desc)
    : desc_(desc), queue_(queue) {
    prepared_ = prepare();
    if (prepared_) queue_.swapChains().insert(this);
}

// An early return leaves a surface already made in surface_, where the destructor finds it.
// Failure of a step ends the whole preparation, as resize relies on the surface, format and alpha
// being there.
bool VulkanSwapChain::prepare() {
    VulkanDevice& device = queue_.device();
    surface_ = createXlibSurface(device.interface().instance(), connection_.display(), desc_.renderWindow.window);
    if (surface_ == VK_NULL_HANDLE) return false;

    const VkPhysicalDevice physicalDevice = device.physicalDevice();
    // Present support belongs to the pair of queue family and surface, so it can be asked only
    // once the surface exists.
    VkBool32 supported = VK_FALSE;
    VkResult result =
        vkGetPhysicalDeviceSurfaceSupportKHR(physicalDevice, queue_.familyIndex(), surface_, &supported);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vkGetPhysicalDeviceSurfaceSupportKHR", result);
        return false;
    }
    if (!supported) {
        std::fputs("Command queue does not support present.\n", stderr);
        return false;
    }

    VkSurfaceCapabilitiesKHR capabilities{};
    result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, surface_, &capabilities);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", result);
        return false;
    }
    const std::optional<VkCompositeAlphaFlagBitsKHR> alpha =
        chooseCompositeAlpha(capabilities.supportedCompositeAlpha);
    if (!alpha) return false;
    compositeAlpha_ = *alpha;
    // Clamped here so that the count resize later passes as minImageCount lies in the surface's
    // range.
    desc_.textureCount =
        clampImageCount(desc_.textureCount, capabilities.minImageCount, capabilities.maxImageCount);

    // Each list is read in two calls, one for its length and one for its entries; the second may
    // write fewer, so the vector is cut to the count it returns. An empty format list ends in
    // failure below, while an empty mode list just rules out immediate presentation.
    std::uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface_, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface_, &count, formats.data());
    formats.resize(count);
    count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface_, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface_, &count, modes.data());
    modes.resize(count);
    immediateAvailable_ = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();

    const std::optional<VkSurfaceFormatKHR> format = chooseSurfaceFormat(formats, toVkFormat(desc_.format));
    if (!format) return false;
    surfaceFormat_ = *format;
    // Sets the requested mode alone; no swap chain exists yet to apply it to.
    setVsyncEnabled(true);
    return true;
}

// The null checks cover a construction that stopped before the surface was made and a resize that
// never ran or gave up its swap chain.
VulkanSwapChain::~VulkanSwapChain() {
    // The textures only borrow the images: their views go first, then the swap chain that owns the
    // images, then the surface.
    textures_.clear();
    const VkDevice device = queue_.device().vk();
    if (swapChain_ != VK_NULL_HANDLE) vkDestroySwapchainKHR(device, swapChain_, nullptr);
    // connection_ is a member and so is destroyed after this body, which keeps the X display there
    // while the surface made on it goes.
    if (surface_ != VK_NULL_HANDLE) vkDestroySurfaceKHR(queue_.device().interface().instance(), surface_, nullptr);
    queue_.swapChains().erase(this);
}

// textureIndex must come from acquireTexture on the current swap chain. A false result covers a
// missing swap chain or queue as well as a failed present, such as an out-of-date surface, and
// prints nothing.
bool VulkanSwapChain::present(std::uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                              std::uint32_t waitSemaphoreCount) {
    if (swapChain_ == VK_NULL_HANDLE || !queue_.platformQueue()) return false;
    std::vector<VkSemaphore>& semaphores = presentWaitScratch;
    semaphores.clear();
    for (std::uint32_t i = 0; i < waitSemaphoreCount; ++i) {
        const auto* semaphore = static_cast<const VulkanCommandSemaphore*>(waitSemaphores[i]);
        // Null and invalid semaphores are dropped, so three entries with one null make two waits.
        // The count and pointer are read after this loop because push_back may move the storage.
        if (semaphore && semaphore->vk() != VK_NULL_HANDLE) semaphores.push_back(semaphore->vk());
    }
    VkPresentInfoKHR presentInfo{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    presentInfo.waitSemaphoreCount = static_cast<std::uint32_t>(semaphores.size());
    presentInfo.pWaitSemaphores = semaphores.data();
    presentInfo.swapchainCount = 1;
    presentInfo.pSwapchains = &swapChain_;
    presentInfo.pImageIndices = &textureIndex;
    VkPresentIdKHR presentIdInfo{VK_STRUCTURE_TYPE_PRESENT_ID_KHR};
    // Ids only where the device keeps them: a chained record of an extension it lacks is invalid.
    if (desc_.presentWaitEnabled && queue_.device().getCapabilities().presentWait) {
        // Counting before use makes the first id 1; Vulkan reads 0 as no id, and ids must grow
        // from one present to the next.
        ++presentId_;
        presentIdInfo.swapchainCount = 1;
        presentIdInfo.pPresentIds = &presentId_;
        presentInfo.pNext = &presentIdInfo;
    }
    VkResult result;
    {
        // Vulkan requires that a queue be used by one thread at a time, and the platform queue may
        // be shared. The lock covers just the call, hence result is declared outside the block.
        std::lock_guard lock(*queue_.platformQueue()->mutex);
        result = vkQueuePresentKHR(queue_.platformQueue()->queue, &presentInfo);
    }
    // Suboptimal still presents the image, so it counts as success.
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

// Holds the caller back until an earlier present has reached the screen. If presents carry no ids,
// presentId_ stays 0 and there is no target, so this returns at once. The outcome of the wait is
// ignored: a timeout merely lets the frame go on.
void VulkanSwapChain::wait() {
    const std::optional<std::uint64_t> target = presentWaitTarget(presentId_, desc_.maxFrameLatency);
    if (!target || swapChain_ == VK_NULL_HANDLE || !vkWaitForPresentKHR) return;
    vkWaitForPresentKHR(queue_.device().vk(), swapChain_, *target, presentWaitTimeoutNs);
}

// Makes or replaces the swap chain at the window's present size. Texture pointers from getTexture
// die here, and nothing in this method waits for the GPU, so work on the old images must be
// finished first. A window of zero size returns before the old textures are dropped, with isEmpty
// answering true.
bool VulkanSwapChain::resize() {
    if (!prepared_) return false;
    clientSize(width_, height_);
    if (width_ == 0 || height_ == 0) return false;
    textures_.clear();

    VulkanDevice& device = queue_.device();
    VkSurfaceCapabilitiesKHR capabilities{};
    VkResult result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device.physicalDevice(), surface_, &capabilities);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", result);
        return false;
    }
    // The window can change size between the two queries, and Vulkan refuses an extent outside the
    // surface's range.
    width_ = std::clamp(width_, capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
    height_ = std::clamp(height_, capabilities.minImageExtent.height, capabilities.maxImageExtent.height);

    createInfo_ = {VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    createInfo_.surface = surface_;
    createInfo_.minImageCount = desc_.textureCount;
    createInfo_.imageFormat = surfaceFormat_.format;
    createInfo_.imageColorSpace = surfaceFormat_.colorSpace;
    createInfo_.imageExtent = {width_, height_};
    createInfo_.imageArrayLayers = 1;
    createInfo_.imageUsage =
        VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    createInfo_.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    createInfo_.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    createInfo_.compositeAlpha = compositeAlpha_;
    createInfo_.presentMode = requestedPresentMode_;
    createInfo_.clipped = VK_TRUE;
    // A surface can have just one live swap chain, so the old one is handed over for retirement.
    // It still has to be destroyed, which is why the new handle goes into a local first.
    createInfo_.oldSwapchain = swapChain_;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    result = vkCreateSwapchainKHR(device.vk(), &createInfo_, nullptr, &created);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vkCreateSwapchainKHR", result);
        return false;
    }
    // Recorded once creation succeeds, so needsResize stops seeing a difference between the two
    // modes.
    presentMode_ = requestedPresentMode_;
    if (swapChain_ != VK_NULL_HANDLE) vkDestroySwapchainKHR(device.vk(), swapChain_, nullptr);
    swapChain_ = created;

    std::uint32_t count = 0;
    vkGetSwapchainImagesKHR(device.vk(), swapChain_, &count, nullptr);
    // The count asked for is a minimum: asking for 2 may yield 3, and then 3 textures are made and
    // the next resize asks for 3.
    const std::optional<std::uint32_t> accepted = acceptedImageCount(count, desc_.textureCount);
    std::vector<VkImage> images(count);
    result = accepted ? vkGetSwapchainImagesKHR(device.vk(), swapChain_, &count, images.data()) : VK_SUCCESS;
    if (!accepted || result != VK_SUCCESS) {
        if (accepted) reportVulkanFailure("vkGetSwapchainImagesKHR", result);
        // Giving up the swap chain makes needsResize answer true, so the caller can try again.
        vkDestroySwapchainKHR(device.vk(), swapChain_, nullptr);
        swapChain_ = VK_NULL_HANDLE;
        return false;
    }
    desc_.textureCount = *accepted;

    // The description repeats what the swap chain was created with; desc_.format matches the
    // surface format because prepare chose the latter by it.
    RenderTextureDesc textureDesc;
    textureDesc.dimension = RenderTextureDimension::TEXTURE_2D;
    textureDesc.width = width_;
    textureDesc.height = height_;
    textureDesc.format = desc_.format;
    textureDesc.flags = RenderTextureFlag::RENDER_TARGET;
    for (std::uint32_t i = 0; i < desc_.textureCount; ++i) {
        auto texture = std::make_unique<VulkanTexture>(device, textureDesc, images[i]);
        // The first barrier on an image waits for the acquire, which a submission waits for where
        // colour output starts: it must start from the graphics stages to follow that wait.
        texture->barrierStages = RenderBarrierStage::GRAPHICS;
        textures_.push_back(std::move(texture));
    }
    return true;
}

// Asks the window for its size on each call. A changed vsync wish also counts, as the present mode
// is fixed when a swap chain is created.
bool VulkanSwapChain::needsResize() const {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    clientSize(width, height);
    if (swapChain_ == VK_NULL_HANDLE || width != width_ || height != height_) return true;
    return requestedPresentMode_ != presentMode_;
}

void VulkanSwapChain::setVsyncEnabled(bool enabled) {
    // The ferrin:: prefix is needed: the member of the same name would otherwise hide the free
    // function.
    requestedPresentMode_ = ferrin::requestedPresentMode(enabled, immediateAvailable_);
}

// Answers for the mode in use, not the one requested, so a change shows up here after the next
// successful resize.
bool VulkanSwapChain::isVsyncEnabled() const {
    return presentMode_ == VK_PRESENT_MODE_FIFO_KHR || presentMode_ == VK_PRESENT_MODE_MAILBOX_KHR;
}

// An index past the end gives null. The swap chain keeps ownership, and the pointer is good until
// the next resize.
RenderTexture* VulkanSwapChain::getTexture(std::uint32_t textureIndex) {
    return textureIndex < textures_.size() ? textures_[textureIndex].get() : nullptr;
}

// No fence is passed, so the semaphore is the sole sign that the image is ready, and the call is
// refused without one. Rendering must wait on it.
bool VulkanSwapChain::acquireTexture(RenderCommandSemaphore* signalSemaphore, std::uint32_t* textureIndex) {
    const auto* semaphore = static_cast<const VulkanCommandSemaphore*>(signalSemaphore);
    if (swapChain_ == VK_NULL_HANDLE || !semaphore || semaphore->vk() == VK_NULL_HANDLE || !textureIndex) {
        return false;
    }
    const VkResult result = vkAcquireNextImageKHR(queue_.device().vk(), swapChain_, acquireTimeoutNs,
                                                  semaphore->vk(), VK_NULL_HANDLE, textureIndex);
    // A suboptimal acquire has still handed out an image and will signal the semaphore, so the
    // caller must go on to use both.
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

bool VulkanSwapChain::isEmpty() const {
    return swapChain_ == VK_NULL_HANDLE || width_ == 0 || height_ == 0;
}

std::uint32_t VulkanSwapChain::getRefreshRate() const {
    // The entry point exists only where the device enabled display timing.
    if (swapChain_ == VK_NULL_HANDLE || !queue_.device().getCapabilities().displayTiming ||
        !vkGetRefreshCycleDurationGOOGLE) {
        return 0;
    }
    VkRefreshCycleDurationGOOGLE duration{};
    const VkResult result = vkGetRefreshCycleDurationGOOGLE(queue_.device().vk(), swapChain_, &duration);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vkGetRefreshCycleDurationGOOGLE", result);
        return 0;
    }
    return refreshRateFromDuration(duration.refreshDuration);
}

// Both values are zeroed on failure so that resize sees an empty window and not leftovers.
void VulkanSwapChain::clientSize(std::uint32_t& width, std::uint32_t& height) const {
    if (!connection_.clientSize(desc_.renderWindow.window, width, height)) {
        width = 0;
        height = 0;
    }
}

} // namespace ferrin
