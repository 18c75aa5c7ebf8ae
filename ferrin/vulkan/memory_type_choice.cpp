/*
 * Filters the device's memory types by the hard conditions, then keeps the cheapest survivor; the
 * answer stays empty when none passes.
 */
#include "ferrin/vulkan/memory_type_choice.h"

#include <bit>

namespace ferrin {

std::optional<std::uint32_t> chooseMemoryType(const VkPhysicalDeviceMemoryProperties& properties,
                                              std::uint32_t typeBits, const MemoryTypeWishes& wishes) {
    constexpr VkMemoryPropertyFlags special =
        VK_MEMORY_PROPERTY_PROTECTED_BIT | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT |
        VK_MEMORY_PROPERTY_DEVICE_COHERENT_BIT_AMD | VK_MEMORY_PROPERTY_DEVICE_UNCACHED_BIT_AMD;
    std::optional<std::uint32_t> best;
    int bestCost = 0;
    // The bound of 32 matches the width of typeBits and keeps the shift below defined.
    for (std::uint32_t i = 0; i < properties.memoryTypeCount && i < 32; ++i) {
        if ((typeBits & (1u << i)) == 0) continue;
        const VkMemoryPropertyFlags flags = properties.memoryTypes[i].propertyFlags;
        if ((flags & wishes.required) != wishes.required) continue;
        if ((flags & special & ~wishes.required) != 0) continue;
        // One point per preferred flag missing and per unwanted flag present: two preferred flags
        // with one missing, plus one unwanted flag, cost 1 + 1 = 2.
        const int cost =
            std::popcount(wishes.preferred & ~flags) + std::popcount(wishes.notPreferred & flags);
        if (!best || cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    return best;
}

} // namespace ferrin
