// The console's fixed mapping from its cached and uncached windows to physical addresses.
#pragma once

#include <cstdint>

namespace drovik {

// Addresses 0x80000000-0xBFFFFFFF lose their window bits (AND 0x1FFFFFFF); any other value comes back
// unchanged.
constexpr std::uint32_t virtual_to_physical(std::uint32_t address) {
    return address >= 0x8000'0000u && address <= 0xBFFF'FFFFu ? address & 0x1FFF'FFFFu : address;
}

} // namespace drovik
