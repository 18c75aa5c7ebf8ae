/*
 * Opens the Vulkan loader once per process, hands its vkGetInstanceProcAddr to volk and keeps the
 * result for later callers.
 */
#include "ferrin/vulkan/loader.h"

#include "platform/library.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace ferrin {

VkResult loadVulkanLoader() {
    static std::once_flag once;
    // Starts as the failure, so the early returns below leave the right answer.
    static VkResult result = VK_ERROR_INITIALIZATION_FAILED;
    // Concurrent callers wait here until the body has run, so result is settled when read.
    std::call_once(once, [] {
        std::string error;
        // Kept for the life of the process: volk's global entry points point into it.
        zanth::platform::LibraryHandle library =
            zanth::platform::load_system_library("libvulkan.so.1", error);
        if (!library) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        auto getInstanceProcAddr = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
            zanth::platform::find_symbol(library, "vkGetInstanceProcAddr"));
        if (!getInstanceProcAddr) return;
        volkInitializeCustom(getInstanceProcAddr);
        result = VK_SUCCESS;
    });
    return result;
}

} // namespace ferrin
