// The mod heap: guest memory from the end of the mods' code and data up to guest 0xA0000000.
#pragma once

#include <cstdint>

namespace vexil::mods {

inline constexpr std::uint32_t heap_end = 0xA000'0000u;

// Starts the heap at `start` rounded up to 16 bytes and prints where it lies.
void init_heap(std::uint8_t* rdram, std::uint32_t start);

} // namespace vexil::mods
