/*
 * Makes a swap chain's decisions as plain functions of their arguments, with no device calls and
 * no state kept between them. An empty optional means there is no usable choice, or for
 * presentWaitTarget no need to wait.
 */
#include "ferrin/vulkan/swap_chain_rules.h"

#include <algorithm>
#include <cstdio>

namespace ferrin {

namespace {

void say(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

} // namespace

std::optional<VkCompositeAlphaFlagBitsKHR> chooseCompositeAlpha(VkCompositeAlphaFlagsKHR supported) {
    if (supported & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    if (supported & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR) return VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    say("No known supported alpha compositing mode\n");
    return std::nullopt;
}

std::uint32_t clampImageCount(std::uint32_t requested, std::uint32_t minImageCount, std::uint32_t maxImageCount) {
    // std::clamp is undefined if its upper bound is below its lower, hence the max. A request of 3
    // in 2..8 stays 3; with minimum 2 and maximum 0 it becomes 2.
    return std::clamp(requested, minImageCount, std::max(maxImageCount, minImageCount));
}

std::optional<VkSurfaceFormatKHR> chooseSurfaceFormat(std::span<const VkSurfaceFormatKHR> formats, VkFormat format) {
    for (const VkSurfaceFormatKHR& offered : formats) {
        if (offered.format == format) return offered;
    }
    say("No compatible surface formats were found.\n");
    return std::nullopt;
}

VkPresentModeKHR requestedPresentMode(bool vsyncEnabled, bool immediateAvailable) {
    // FIFO is the fallback because Vulkan requires it of surfaces that can present.
    return vsyncEnabled || !immediateAvailable ? VK_PRESENT_MODE_FIFO_KHR : VK_PRESENT_MODE_IMMEDIATE_KHR;
}

std::optional<std::uint32_t> acceptedImageCount(std::uint32_t made, std::uint32_t asked) {
    if (made < asked) {
        say("Image count differs from the texture count.\n");
        return std::nullopt;
    }
    return made;
}

std::optional<std::uint64_t> presentWaitTarget(std::uint64_t presentId, std::uint32_t maxFrameLatency) {
    if (maxFrameLatency == 0 || presentId < maxFrameLatency) return std::nullopt;
    // With id 5 and latency 2 the target is 4. The test above keeps the subtraction from wrapping.
    return presentId - (maxFrameLatency - 1);
}

std::uint32_t refreshRateFromDuration(std::uint64_t refreshDurationNs) {
    if (refreshDurationNs == 0) return 0;
    // Adding half the divisor rounds: 16,666,667 ns gives 60, where plain division would give 59.
    return static_cast<std::uint32_t>((1'000'000'000ull + refreshDurationNs / 2) / refreshDurationNs);
}

} // namespace ferrin
