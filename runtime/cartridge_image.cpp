/*
 * Holds the ROM image in one vector that callers see through a span, and copies clipped pieces of
 * it into guest memory. Nothing here locks, so the image must be in place before other threads
 * read it.
 */
#include "runtime/cartridge_image.h"

#include "runtime/guest_memory.h"
#include "runtime/guest_range.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vexil {

namespace {
// Written on the Game Start Thread before any guest thread runs, only read afterwards.
std::vector<std::uint8_t> rom_image;
} // namespace

void set_rom_contents(std::vector<std::uint8_t>&& contents) {
    // The new image is current before the old bytes are freed at the end of the scope.
    std::vector<std::uint8_t> old = std::exchange(rom_image, std::move(contents));
}

std::span<const std::uint8_t> get_rom() {
    return rom_image;
}

bool is_rom_loaded() {
    return !rom_image.empty();
}

void read_rom_into_memory(std::uint8_t* rdram, std::uint64_t guest_address, std::uint32_t physical_address,
                          std::uint32_t count) {
    // Below the base this wraps to a huge value, but in_image is then 0 and the offset is never
    // used.
    const std::uint64_t start = std::uint64_t{physical_address} - cartridge_rom_base;
    const std::uint64_t in_image =
        physical_address < cartridge_rom_base || start >= rom_image.size() ? 0 : rom_image.size() - start;
    // In an image of 0x1000 bytes, a start of 0xFF0 leaves at most 0x10 bytes to copy.
    const auto copied =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(clip_to_guest(guest_address, count), in_image));
    if (copied < count) {
        std::fprintf(stderr,
                     "[WARN] ROM read of 0x%X bytes from phys address 0x%08X to 0x%08X clipped to 0x%X bytes "
                     "(image 0x%zX bytes)\n",
                     count, physical_address, static_cast<std::uint32_t>(guest_address), copied,
                     rom_image.size());
    }
    for (std::uint32_t i = 0; i < copied; ++i)
        guest::write_u8(rdram, guest_address + i, rom_image[start + i]);
}

} // namespace vexil
