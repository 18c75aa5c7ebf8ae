// Texels read straight from texture memory (TMEM) bytes: every texel format and size, odd rows with
// their 32-bit words swapped, RGBA32 split over the two halves, palettes. Every TMEM index is held to
// the 4,096 bytes and the palette number to 0-15. The includer defines
// `uint tmemByte(uint source, uint index)` first: the byte at TMEM index `index` of the TMEM image
// `source` (an image slot, or nothing where there is one image).
#include "color16.glsl"

const uint tmemFormatRGBA = 0u;
const uint tmemFormatCI = 2u;
const uint tmemFormatIA = 3u;
const uint tmemFormatI = 4u;

// What a tile's texels need of the tile and the other mode: tlut is the other mode's palette bits
// (0x8000 RGBA16 entries, 0xC000 IA16 entries, else none).
struct TMEMTile {
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
};

// Palette entry `index` of TMEM image `source` (4-bit texels index (palette << 4) | texel): 16-bit
// entries 8 bytes apart from byte 2,048, read as intensity-alpha or else as 5-5-5-1 colours.
vec4 tmemPaletteColor(uint source, bool intensityAlpha, uint index) {
    const uint entry = 2048u + ((index & 255u) << 3);
    const uint v = (tmemByte(source, entry) << 8) | tmemByte(source, entry + 1u);
    return intensityAlpha ? colorFromIA16(v) : colorFromRGBA16(v);
}

// The TMEM index of byte offset u of the tile on row y.
uint tmemIndex(TMEMTile tile, uint u, uint y, uint mask, bool upperHalf) {
    uint index;
    if ((y & 1u) != 0u) {
        const uint rowStart = tile.stride == 0u ? 0u : (u / tile.stride) * tile.stride;
        index = tile.address + rowStart + (((u - rowStart) / 4u) ^ 1u) * 4u + (u & 3u);
    } else {
        index = tile.address + u;
    }
    index &= mask;
    if (upperHalf) {
        index |= 2048u;
    }
    return index & 4095u;
}

vec4 widen4(uint n) {
    return vec4(float((n << 4) | n) / 255.0);
}

// The texel at (x, y) of the tile in TMEM image `source`, as RGBA.
vec4 tmemTexel(uint source, TMEMTile tile, uint x, uint y) {
    const uint palette = tile.palette & 15u;
    const bool rgba32 = tile.fmt == tmemFormatRGBA && tile.siz == 3u;
    const uint size = rgba32 ? 2u : tile.siz;
    const uint mask = (rgba32 || tile.tlut != 0u) ? 2047u : 4095u;
    const uint t = y * tile.stride + ((x << size) >> 1);
    const uint b0 = tmemByte(source, tmemIndex(tile, t, y, mask, false));
    const uint b1 = tmemByte(source, tmemIndex(tile, t + 1u, y, mask, false));
    const uint b2 = tmemByte(source, tmemIndex(tile, rgba32 ? t : t + 2u, y, mask, rgba32));
    const uint b3 = tmemByte(source, tmemIndex(tile, rgba32 ? t + 1u : t + 3u, y, mask, rgba32));
    const uint n = (x & 1u) == 0u ? (b0 >> 4) : (b0 & 15u);

    vec4 color = vec4(0.0, 0.0, 0.0, 1.0);
    if (tile.tlut != 0u) {
        if (tile.tlut == 0x8000u || tile.tlut == 0xC000u) {
            color = tmemPaletteColor(source, tile.tlut == 0xC000u, size == 0u ? (palette << 4) | n : b0);
        }
    } else if (tile.fmt <= tmemFormatI && tile.fmt != 1u) {
        if (size == 0u) {
            if (tile.fmt == tmemFormatIA) {
                const uint i = n & 14u;
                color = vec4(vec3(float((i << 4) | (i << 1) | (i >> 2)) / 255.0), float(n & 1u));
            } else if (tile.fmt == tmemFormatCI) {
                color = vec4(float((palette << 4) | n) / 255.0);
            } else {
                color = widen4(n);
            }
        } else if (size == 1u) {
            if (tile.fmt == tmemFormatIA) {
                color = vec4(widen4(b0 >> 4).rgb, widen4(b0 & 15u).a);
            } else {
                color = vec4(float(b0) / 255.0);
            }
        } else if (tile.siz == 2u) {
            // By the texel's own size: RGBA32 reads with the 16-bit size yet decodes as 32-bit.
            const uint v = (b0 << 8) | b1;
            if (tile.fmt == tmemFormatRGBA) {
                color = colorFromRGBA16(v);
            } else if (tile.fmt == tmemFormatIA) {
                color = vec4(vec3(b0), b1) / 255.0;
            } else {
                color = vec4(b0, b1, b0, b1) / 255.0;
            }
        } else if (tile.siz == 3u) {
            if (rgba32) {
                color = vec4(b0, b1, b2, b3) / 255.0;
            } else if ((x & 1u) != 0u) {
                color = vec4(b0, b1, b0, b1) / 255.0;
            } else {
                color = vec4(b2, b3, b2, b3) / 255.0;
            }
        }
    }
    return color;
}
