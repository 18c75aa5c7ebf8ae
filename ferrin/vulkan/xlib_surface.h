// The Vulkan surface of an X11 window, made through an Xlib display connection.
#pragma once

#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>

namespace ferrin {

// Null (after the failure line of vkCreateXlibSurfaceKHR) when the instance has no Xlib surfaces,
// there is no display or window, or the platform refuses.
VkSurfaceKHR createXlibSurface(VkInstance instance, void* display, std::uint64_t window);

} // namespace ferrin
