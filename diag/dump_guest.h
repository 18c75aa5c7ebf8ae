// Reads of guest memory for the display-list tracer and its dump renderer, by physical address. A
// display list is untrusted data: every read stays inside the 8 MiB of RDRAM and answers 0 beyond it,
// so a bad pointer gives wrong data but never leaves guest memory.
#pragma once

#include "runtime/guest_memory.h"

#include <cstdint>

namespace zanth::dltrace {

inline constexpr std::uint32_t rdram_size = 0x800000;
inline constexpr std::uint32_t command_address_mask = 0xFFFFFF;
inline constexpr std::uint32_t texture_address_mask = 0x3FFFFFF;

inline std::uint32_t guest_word(const std::uint8_t* rdram, std::uint32_t physical) {
    if (physical > rdram_size - 4) return 0;
    return vexil::guest::read_u32(rdram, 0x80000000u | physical);
}
inline std::uint16_t guest_half(const std::uint8_t* rdram, std::uint32_t physical) {
    if (physical > rdram_size - 2) return 0;
    return vexil::guest::read_u16(rdram, 0x80000000u | physical);
}
inline std::uint8_t guest_byte(const std::uint8_t* rdram, std::uint32_t physical) {
    if (physical >= rdram_size) return 0;
    return vexil::guest::read_u8(rdram, 0x80000000u | physical);
}

} // namespace zanth::dltrace
