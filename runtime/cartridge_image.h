// The cartridge ROM as the host holds it: one big-endian byte image, loaded from the stored copy when
// a game starts and replaced at most once more by a mod-patched image before the boot entry runs.
// Offset 0 of the image is physical address 0x10000000 (guest 0xB0000000).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vexil {

inline constexpr std::uint32_t cartridge_rom_base = 0x1000'0000u;

// The vector becomes the image; the old one is freed.
void set_rom_contents(std::vector<std::uint8_t>&& contents);
// A view of the image, valid until the next set_rom_contents.
std::span<const std::uint8_t> get_rom();
bool is_rom_loaded();

// Copies `count` image bytes from offset (physical_address - 0x10000000) on to guest memory from
// `guest_address` (sign-extended or plain 32-bit form) on, byte by byte in guest byte order. The copy
// is clipped to the image and to writable guest memory, with a warning on standard error; guest bytes
// it leaves out keep their contents.
void read_rom_into_memory(std::uint8_t* rdram, std::uint64_t guest_address, std::uint32_t physical_address,
                          std::uint32_t count);

} // namespace vexil
