#include "ferrin/vulkan/translations.h"

namespace ferrin {

RenderDeviceType toRenderDeviceType(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return RenderDeviceType::INTEGRATED;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return RenderDeviceType::DISCRETE;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return RenderDeviceType::VIRTUAL;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return RenderDeviceType::CPU;
    default:
        return RenderDeviceType::UNKNOWN;
    }
}

} // namespace ferrin
