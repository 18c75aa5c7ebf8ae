// The cartridge ROM as the host holds it: one big-endian byte image, loaded from the stored copy when
// a game starts. Only the image and its copy into guest memory live here so far; the parallel
// interface's DMA joins them later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vexil {

// The vector becomes the image; the old one is freed.
void set_rom_contents(std::vector<std::uint8_t>&& contents);
// A view of the image, valid until the next set_rom_contents.
std::span<const std::uint8_t> get_rom();
bool is_rom_loaded();

// Copies `count` image bytes from (physical_address - 0x10000000) on to guest memory from
// `guest_address` on, byte by byte. Bytes past the image's end read as 0.
void read_rom_into_memory(std::uint8_t* rdram, std::uint64_t guest_address, std::uint32_t physical_address,
                          std::uint32_t count);

} // namespace vexil
