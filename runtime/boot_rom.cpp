/*
 * Serves ROM bytes to guest memory for the boot code, checking source and destination before the
 * first byte is written, and works out the address ranges and physical addresses involved.
 */
#include "runtime/boot_rom.h"

#include "runtime/cartridge_image.h"
#include "runtime/guest_memory.h"
#include "runtime/guest_range.h"

#include <cstdio>
#include <span>

namespace zanth::boot {

bool rom_read(std::uint8_t* rdram, std::uint64_t destination, std::uint32_t physical, std::uint32_t length) {
    const std::span<const std::uint8_t> rom = vexil::get_rom();
    // The first test keeps the subtraction from wrapping; the 64-bit sum keeps a huge length from
    // wrapping back below the image size.
    if (physical < rom_physical_base || std::uint64_t{physical - rom_physical_base} + length > rom.size()) {
        std::fprintf(stderr, "[zanth] ROM read out of range: phys 0x%08X len 0x%X (rom 0x%zX)\n", physical,
                     length, rom.size());
        std::fflush(stderr);
        return false;
    }
    if (!vexil::guest_range_valid(destination, length)) {
        std::fprintf(stderr, "[zanth] ROM read to 0x%08X len 0x%X lies outside guest memory\n",
                     static_cast<std::uint32_t>(destination), length);
        std::fflush(stderr);
        return false;
    }
    const std::uint8_t* source = rom.data() + (physical - rom_physical_base);
    for (std::uint32_t k = 0; k < length; ++k) {
        vexil::guest::write_u8(rdram, destination + k, source[k]);
    }
    return true;
}

bool guest_range_ok(std::uint64_t address, std::uint64_t length) {
    const std::uint64_t start = static_cast<std::uint32_t>(address);
    constexpr std::uint64_t end = 0x8080'0000u;
    // Comparing with the space left avoids an overflowing sum: from 0x807FFFF0 a length of 0x10
    // passes and 0x11 fails.
    return start >= 0x8000'0000u && start <= end && length <= end - start;
}

std::uint32_t cartridge_physical(const std::uint8_t* rdram, std::uint32_t address) {
    // With a base word of 0xB0000000, address 0x1000 becomes 0xB0001000 and is masked to
    // 0x10001000.
    return (vexil::guest::read_u32(rdram, cartridge_base_word) | address) & 0x1FFF'FFFFu;
}

} // namespace zanth::boot
