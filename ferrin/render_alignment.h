// Rounding of sizes and offsets to a multiple, shared by both back ends.
#pragma once

#include <cstdint>

namespace ferrin {

// value rounded up to a multiple of alignment; alignments of 0 and 1 leave it unchanged.
constexpr std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

// Acceleration-structure and scratch sizes, instance arrays and shader binding tables are handed
// out in multiples of 256 bytes.
constexpr std::uint64_t roundBuildSize(std::uint64_t size) {
    return alignUp(size, 256);
}

} // namespace ferrin
