// The console's texel formats decoded into dump pixels: 32-bit words with red in the low byte, then
// green, blue and alpha (R, G, B, A in memory), the order the PNG writer takes.
#pragma once

#include <cstdint>

namespace zanth::dltrace {

enum TexelFormat : std::uint32_t { format_rgba = 0, format_yuv = 1, format_ci = 2, format_ia = 3, format_i = 4 };
enum TexelSize : std::uint32_t { size_4 = 0, size_8 = 1, size_16 = 2, size_32 = 3 };

constexpr std::uint32_t make_pixel(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | (a & 0xFF) << 24;
}
constexpr std::uint32_t pixel_alpha(std::uint32_t pixel) {
    return pixel >> 24;
}
constexpr std::uint32_t opaque_black = make_pixel(0, 0, 0, 255);

// "RGBA", "YUV", "CI", "IA", "I", "?5", "?6", "?7" (by format and 7).
const char* format_name(std::uint32_t format);
// 4, 8, 16, 32 by size (and 3).
int bits_per_texel(std::uint32_t size);
// Nibbles of one texel: 1, 2, 4, 8.
std::uint32_t nibbles_per_texel(std::uint32_t size);

std::uint32_t rgba5551_to_rgba8(std::uint16_t value);
std::uint32_t ia16_to_rgba8(std::uint16_t value);

// Texel `index` of the texture at `address` (physical; bytes at XOR 3 and halves at XOR 2 of the
// address masked to 26 bits, with `row_xor` applied to the byte address first). Colour-indexed texels
// read their entry from the palette at `palette`, as IA16 when `ia16_palette` is set, else RGBA5551.
std::uint32_t fetch_texel(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t format,
                          std::uint32_t size, std::uint32_t index, std::uint32_t palette, bool ia16_palette,
                          std::uint32_t row_xor);

} // namespace zanth::dltrace
