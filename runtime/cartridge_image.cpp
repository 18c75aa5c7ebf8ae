#include "runtime/cartridge_image.h"

#include "runtime/guest_memory.h"

#include <utility>

namespace vexil {

namespace {
std::vector<std::uint8_t> image;
constexpr std::uint32_t rom_base = 0x1000'0000u;
} // namespace

void set_rom_contents(std::vector<std::uint8_t>&& contents) {
    image = std::move(contents);
}

std::span<const std::uint8_t> get_rom() {
    return image;
}

bool is_rom_loaded() {
    return !image.empty();
}

void read_rom_into_memory(std::uint8_t* rdram, std::uint64_t guest_address, std::uint32_t physical_address,
                          std::uint32_t count) {
    const std::uint64_t start = physical_address - rom_base;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t source = start + i;
        guest::write_u8(rdram, guest_address + i, source < image.size() ? image[source] : 0);
    }
}

} // namespace vexil
