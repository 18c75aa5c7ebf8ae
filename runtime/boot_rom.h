// What the game's boot code reads of the cartridge and where its own copy and fill loops may write:
// ROM bytes copied into guest memory by physical address, and the console-memory window.
#pragma once

#include <cstdint>

namespace zanth::boot {

// Physical address of cartridge ROM byte 0.
inline constexpr std::uint32_t rom_physical_base = 0x1000'0000u;
// Guest address of the cartridge base word that the boot writes (OR-ed into PIO and DMA addresses).
inline constexpr std::uint32_t cartridge_base_word = 0x8000'0308u;

// Copies `length` ROM bytes from `physical` on into guest memory from `destination` on. False, with a
// line on standard error and nothing copied, when the bytes lie outside the ROM image or the
// destination outside writable guest memory.
bool rom_read(std::uint8_t* rdram, std::uint64_t destination, std::uint32_t physical, std::uint32_t length);

// Whether [address, address + length) lies inside the console's 8 MiB in their cached window
// (0x80000000-0x807FFFFF); only the low 32 bits of the address count.
bool guest_range_ok(std::uint64_t address, std::uint64_t length);

// The physical cartridge address the game means by `address`: the boot's cartridge base word OR-ed in.
std::uint32_t cartridge_physical(const std::uint8_t* rdram, std::uint32_t address);

} // namespace zanth::boot
