// The choices a swap chain makes from what the surface offers (composite alpha, image count, surface
// format, present mode) and the arithmetic of its waits and refresh rate. Choices that find nothing
// usable print why on standard error.
#pragma once

#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>
#include <optional>
#include <span>

namespace ferrin {

// Opaque when offered, else inherit; none (after "No known supported alpha compositing mode\n")
// when neither is.
std::optional<VkCompositeAlphaFlagBitsKHR> chooseCompositeAlpha(VkCompositeAlphaFlagsKHR supported);

// The requested count clamped to minImageCount..max(maxImageCount, minImageCount): a surface without
// a maximum (0) gets exactly its minimum.
std::uint32_t clampImageCount(std::uint32_t requested, std::uint32_t minImageCount, std::uint32_t maxImageCount);

// The first surface format of the given format, whatever its colour space; none (after "No
// compatible surface formats were found.\n") when the surface has none.
std::optional<VkSurfaceFormatKHR> chooseSurfaceFormat(std::span<const VkSurfaceFormatKHR> formats, VkFormat format);

// FIFO with vertical sync or without an immediate mode, else immediate.
VkPresentModeKHR requestedPresentMode(bool vsyncEnabled, bool immediateAvailable);

// The number of images a resize keeps: what the platform made when that is at least what was asked;
// none (after "Image count differs from the texture count.\n") when it made fewer.
std::optional<std::uint32_t> acceptedImageCount(std::uint32_t made, std::uint32_t asked);

// The present id to wait for so that at most maxFrameLatency presents are in flight: id − (latency − 1),
// or none (no wait) while fewer presents than the latency carried an id.
std::optional<std::uint64_t> presentWaitTarget(std::uint64_t presentId, std::uint32_t maxFrameLatency);

// 10^9 / refresh duration in nanoseconds, to the nearest whole Hz; 0 for a duration of 0.
std::uint32_t refreshRateFromDuration(std::uint64_t refreshDurationNs);

} // namespace ferrin
