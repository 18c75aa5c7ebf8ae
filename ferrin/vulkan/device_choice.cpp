/*
 * Picks a device, three queue families and a queue index from lists the caller has already filled
 * in, without calling Vulkan or keeping state between calls. chooseDevice ranks by deviceTypeScore
 * unless a name matches. chooseQueueFamilies fills its three slots in the order that
 * queueFamilySlot maps command-list types to, so the two must change together.
 */
#include "ferrin/vulkan/device_choice.h"

#include <bit>
#include <cstring>

namespace ferrin {

std::uint32_t deviceTypeScore(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return 4;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return 1;
    default:
        return 0;
    }
}

std::optional<std::size_t> chooseDevice(const std::vector<VkPhysicalDeviceProperties>& devices,
                                        const std::string& preferredName) {
    std::optional<std::size_t> chosen;
    std::uint32_t bestScore = 0;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const VkPhysicalDeviceProperties& properties = devices[i];
        // This comes before the name test, so a preferred name cannot select a device of a skipped
        // type.
        if (properties.deviceType > VK_PHYSICAL_DEVICE_TYPE_CPU) continue;
        // The array size bounds the search for the terminator, so a name that fills the whole
        // array is still read within it.
        const std::size_t nameLength = strnlen(properties.deviceName, VK_MAX_PHYSICAL_DEVICE_NAME_SIZE);
        if (std::string_view(properties.deviceName, nameLength) == preferredName) return i;
        const std::uint32_t score = deviceTypeScore(properties.deviceType);
        if (score > bestScore) {
            bestScore = score;
            chosen = i;
        }
    }
    return chosen;
}

std::array<std::uint32_t, 3> chooseQueueFamilies(const std::vector<VkQueueFamilyProperties>& families) {
    constexpr std::array<VkQueueFlags, 3> passes = {
        VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT,
        VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT,
        VK_QUEUE_TRANSFER_BIT,
    };
    std::vector<bool> used(families.size(), false);
    std::array<std::uint32_t, 3> chosen = {0, 0, 0};
    for (std::size_t pass = 0; pass < passes.size(); ++pass) {
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < families.size(); ++i) {
            if ((families[i].queueFlags & passes[pass]) != passes[pass]) continue;
            if (!best) {
                best = i;
                continue;
            }
            // Fewer bits means a more specialised family: for the transfer pass, a family with
            // only the transfer bit (1) beats one with graphics, compute and transfer (3).
            const int bits = std::popcount(families[i].queueFlags);
            const int bestBits = std::popcount(families[*best].queueFlags);
            const bool better = bits < bestBits ||
                                (bits == bestBits && families[i].queueCount > families[*best].queueCount) ||
                                (bits == bestBits && families[i].queueCount == families[*best].queueCount &&
                                 !used[i] && used[*best]);
            if (better) best = i;
        }
        chosen[pass] = static_cast<std::uint32_t>(best.value_or(0));
        // With an empty list the fallback index 0 lies outside used, so the test prevents a write
        // past its end.
        if (chosen[pass] < used.size()) used[chosen[pass]] = true;
    }
    return chosen;
}

std::size_t queueFamilySlot(RenderCommandListType type) {
    const auto value = static_cast<std::uint32_t>(type);
    return value >= 1 && value <= 3 ? value - 1 : 0;
}

std::size_t leastLoadedQueue(const std::vector<std::size_t>& loads) {
    // An empty list also answers 0. Loads of {2, 1, 1} answer 1, because an equal load does not
    // replace the earlier one.
    std::size_t best = 0;
    for (std::size_t i = 1; i < loads.size(); ++i) {
        if (loads[i] < loads[best]) best = i;
    }
    return best;
}

} // namespace ferrin
