// Bounds of guest buffers handed in by the game or by mods: only the writable part of guest memory
// (guest 0x80000000-0x9FFFFFFF) may be read or written on their behalf.
#pragma once

#include "runtime/guest_memory.h"

#include <algorithm>
#include <cstdint>

namespace vexil {

// Whether the `size` bytes from `address` on all lie in writable guest memory.
inline bool guest_range_valid(std::uint64_t address, std::uint64_t size) {
    return guest::offset(address) + size <= guest_writable_size;
}

// The part of `count` bytes from `address` on that lies in writable guest memory, as a count.
inline std::uint32_t clip_to_guest(std::uint64_t address, std::uint32_t count) {
    const std::uint64_t start = guest::offset(address);
    if (start >= guest_writable_size) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, guest_writable_size - start));
}

} // namespace vexil
