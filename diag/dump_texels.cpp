/*
 * Turns single texels of guest memory into dump pixels. fetch_texel picks the layout by texel
 * size, then the meaning of the bits by format, and sends colour-indexed texels through
 * palette_entry for a second guest read. The texture dumps and the rasteriser share it, so both
 * show a texture alike.
 */
#include "diag/dump_texels.h"

#include "diag/dump_guest.h"

namespace zanth::dltrace {

namespace {

std::uint32_t palette_entry(const std::uint8_t* rdram, std::uint32_t palette, std::uint32_t index,
                            bool ia16_palette) {
    const std::uint16_t entry = guest_half(rdram, (palette + index * 2) & texture_address_mask);
    return ia16_palette ? ia16_to_rgba8(entry) : rgba5551_to_rgba8(entry);
}

// The 5-bit channel scaled to 8 bits (31 gives 255).
std::uint32_t widen5(std::uint32_t channel) {
    // Fixed-point form of channel x 255 / 31, so 16 gives 131. The mask lets callers pass a
    // shifted value with higher bits still set.
    return (channel & 31) * 2156535u >> 18;
}

} // namespace

const char* format_name(std::uint32_t format) {
    static const char* const names[8] = {"RGBA", "YUV", "CI", "IA", "I", "?5", "?6", "?7"};
    return names[format & 7];
}

int bits_per_texel(std::uint32_t size) {
    return 4 << (size & 3);
}

std::uint32_t nibbles_per_texel(std::uint32_t size) {
    return 1u << (size & 3);
}

std::uint32_t rgba5551_to_rgba8(std::uint16_t value) {
    // For example, 0xF801 is full red with the alpha bit set and becomes 0xFF0000FF.
    return make_pixel(widen5(value >> 11), widen5(value >> 6), widen5(value >> 1), (value & 1) ? 255 : 0);
}

std::uint32_t ia16_to_rgba8(std::uint16_t value) {
    const std::uint32_t intensity = value >> 8;
    return make_pixel(intensity, intensity, intensity, value & 0xFF);
}

std::uint32_t fetch_texel(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t format,
                          std::uint32_t size, std::uint32_t index, std::uint32_t palette, bool ia16_palette,
                          std::uint32_t row_xor) {
    switch (size & 3) {
    case size_4: {
        const std::uint8_t byte = guest_byte(rdram, ((address + index / 2) ^ row_xor) & texture_address_mask);
        // Even texels sit in the high nibble of their byte.
        const std::uint32_t n = (index & 1) ? (byte & 15u) : (byte >> 4);
        if (format == format_ia) {
            // Three intensity bits and one alpha bit; the multiply scales 0..7 to 0..255, so 3
            // gives 109.
            const std::uint32_t intensity = (n >> 1) * 2387565u >> 16;
            return make_pixel(intensity, intensity, intensity, (n & 1) ? 255 : 0);
        }
        if (format == format_ci) return palette_entry(rdram, palette, n, ia16_palette);
        // Formats other than IA and CI are read as intensity, which also serves as alpha; times 17
        // maps 15 to 255.
        return make_pixel(n * 17, n * 17, n * 17, n * 17);
    }
    case size_8: {
        const std::uint8_t b = guest_byte(rdram, ((address + index) ^ row_xor) & texture_address_mask);
        if (format == format_ia) return make_pixel((b >> 4) * 17u, (b >> 4) * 17u, (b >> 4) * 17u, (b & 15u) * 17u);
        if (format == format_ci) return palette_entry(rdram, palette, b, ia16_palette);
        return make_pixel(b, b, b, b);
    }
    case size_16: {
        const std::uint16_t h = guest_half(rdram, ((address + index * 2) ^ row_xor) & texture_address_mask);
        return format == format_ia ? ia16_to_rgba8(h) : rgba5551_to_rgba8(h);
    }
    default: {
        // With the size masked to two bits, only 32-bit texels reach this case; make_pixel trims
        // each shifted value to a byte.
        const std::uint32_t w = guest_word(rdram, ((address + index * 4) ^ row_xor) & texture_address_mask);
        return make_pixel(w >> 24, w >> 16, w >> 8, w);
    }
    }
}

} // namespace zanth::dltrace
