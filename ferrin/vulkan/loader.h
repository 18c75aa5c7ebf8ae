// Opens the Vulkan loader library at run time and hands its entry point to volk.
#pragma once

#include "ferrin/vulkan/vulkan_includes.h"

namespace ferrin {

// Loads "libvulkan.so.1" once per process and initialises volk's global entry points from it.
// VK_SUCCESS, or VK_ERROR_INITIALIZATION_FAILED when the library or its entry point is missing
// (the same answer on every later call).
VkResult loadVulkanLoader();

} // namespace ferrin
