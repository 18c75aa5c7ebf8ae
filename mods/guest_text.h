// Texts crossing between mod code and the host: read from guest memory where a mod points, and placed
// in the mod heap for a mod to keep.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexil::mods {

// The longest text read from mod code, its closing zero byte included.
inline constexpr std::uint32_t guest_text_limit = 4096;

// The zero-ended text at a guest address, read through the byte rule. A text that does not lie in
// writable guest memory or has no zero byte within guest_text_limit bytes reads as empty: mod code
// can pass any address.
std::string read_guest_text(const std::uint8_t* rdram, std::uint64_t address);

// Copies the text and a zero byte into a heap block of 16 * floor(length / 16) + 16 bytes; the
// block's guest address, or 0 when the heap has no room.
std::uint32_t place_heap_text(std::uint8_t* rdram, std::string_view text);

// The guest address of a host address inside guest memory.
std::uint32_t guest_address_of(const std::uint8_t* rdram, const std::uint8_t* host);

} // namespace vexil::mods
