#include "ferrin/vulkan/xlib_surface.h"

#include "ferrin/vulkan/vulkan_failure.h"

// Only for the types of the surface record; the connection itself is the platform layer's.
#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

namespace ferrin {

VkSurfaceKHR createXlibSurface(VkInstance instance, void* display, std::uint64_t window) {
    constexpr const char* call = "vkCreateXlibSurfaceKHR";
    // Loaded here rather than by the function loader: only interfaces made for windows enable it.
    const auto create =
        reinterpret_cast<PFN_vkCreateXlibSurfaceKHR>(vkGetInstanceProcAddr(instance, "vkCreateXlibSurfaceKHR"));
    if (!create) {
        reportVulkanFailure(call, VK_ERROR_EXTENSION_NOT_PRESENT);
        return VK_NULL_HANDLE;
    }
    if (!display || window == 0) {
        reportVulkanFailure(call, VK_ERROR_INITIALIZATION_FAILED);
        return VK_NULL_HANDLE;
    }
    VkXlibSurfaceCreateInfoKHR surfaceInfo{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
    surfaceInfo.dpy = static_cast<Display*>(display);
    surfaceInfo.window = static_cast<Window>(window);
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    const VkResult result = create(instance, &surfaceInfo, nullptr, &surface);
    if (result != VK_SUCCESS) {
        reportVulkanFailure(call, result);
        return VK_NULL_HANDLE;
    }
    return surface;
}

} // namespace ferrin
