/*
 * Copies zero-ended texts between guest memory and host strings, byte by byte through the guest
 * accessors.
 */
#include "mods/guest_text.h"

#include "mods/heap.h"
#include "runtime/guest_memory.h"
#include "runtime/guest_range.h"

namespace vexil::mods {

std::string read_guest_text(const std::uint8_t* rdram, std::uint64_t address) {
    const std::uint32_t readable = clip_to_guest(address, guest_text_limit);
    std::string text;
    for (std::uint32_t i = 0; i < readable; ++i) {
        const std::uint8_t byte = guest::read_u8(rdram, address + i);
        if (byte == 0) return text;
        text.push_back(static_cast<char>(byte));
    }
    // No zero byte was met, so the partial text is dropped rather than returned cut short.
    return {};
}

std::uint32_t guest_address_of(const std::uint8_t* rdram, const std::uint8_t* host) {
    return static_cast<std::uint32_t>(host - rdram) + 0x8000'0000u;
}

std::uint32_t place_heap_text(std::uint8_t* rdram, std::string_view text) {
    // The largest length whose rounded block size still fits 32 bits; one more would make the sum
    // below wrap to 0.
    if (text.size() > 0xFFFF'FFEFu) return 0;
    const auto length = static_cast<std::uint32_t>(text.size());
    // Leaves room for the closing zero: 5 bytes take 16, and 16 take 32.
    std::uint8_t* block = heap_alloc(length / 16 * 16 + 16);
    if (block == nullptr) return 0;
    const std::uint32_t address = guest_address_of(rdram, block);
    for (std::uint32_t i = 0; i < length; ++i) {
        guest::write_u8(rdram, address + i, static_cast<std::uint8_t>(text[i]));
    }
    guest::write_u8(rdram, address + length, 0);
    return address;
}

} // namespace vexil::mods
