// Which memory type an allocation takes, from what it requires and prefers.
#pragma once

#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>
#include <optional>

namespace ferrin {

struct MemoryTypeWishes {
    VkMemoryPropertyFlags required = 0;
    VkMemoryPropertyFlags preferred = 0;
    VkMemoryPropertyFlags notPreferred = 0;
};

// Of the types allowed by typeBits that have every required property, the one that misses the
// fewest preferred properties and has the fewest unwanted ones (the first on a tie). Types that are
// protected, lazily allocated or vendor-coherent are taken only when required.
std::optional<std::uint32_t> chooseMemoryType(const VkPhysicalDeviceMemoryProperties& properties,
                                              std::uint32_t typeBits, const MemoryTypeWishes& wishes);

} // namespace ferrin
