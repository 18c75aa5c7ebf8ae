// The console's reads and writes of the game's memory: aligned 32-bit words of the console's 8 MiB of
// RDRAM, accessed as relaxed atomics because the game's threads run on while the console looks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zanth::ctl {

inline constexpr std::uint32_t rdram_start = 0x8000'0000u;
inline constexpr std::uint32_t rdram_end = 0x8080'0000u; // one past the last byte
inline constexpr std::uint32_t rdram_size = rdram_end - rdram_start;

// A multiple of 4 from 0x80000000 to 0x807FFFFF.
constexpr bool rdram_word_address(std::uint32_t address) {
    return address % 4 == 0 && address >= rdram_start && address < rdram_end;
}

// The word at an address that `rdram_word_address` accepts; `rdram` stands for 0x80000000.
std::uint32_t load_word(const std::uint8_t* rdram, std::uint32_t address);
// `count` words from `address` on, all inside RDRAM.
void load_words(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t* out, std::size_t count);
void store_word(std::uint8_t* rdram, std::uint32_t address, std::uint32_t value);

} // namespace zanth::ctl
