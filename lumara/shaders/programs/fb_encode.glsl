// A colour encoded as the framebuffer pixel the console would store: 8-bit I or CI (red for even x,
// green for odd), 16-bit 5-5-5-1 with dithering, 32-bit RGBA8; anything else 0.
#include "color16.glsl"
#include "dither.glsl"

uint encodePixel(vec4 color, uint fmt, uint siz, uvec2 p, uint ditherPattern, uint seed, uint element,
                 bool usesHDR) {
    if (siz == 1u && (fmt == 4u || fmt == 2u)) {
        return channelByte((p.x & 1u) != 0u ? color.g : color.r);
    }
    if (siz == 2u && fmt == 0u) {
        const uint dither = ditherValue(ditherPattern, p, seed, element);
        const uint r = min(channelByte(color.r) + dither, 255u) >> 3;
        const uint g = min(channelByte(color.g) + dither, 255u) >> 3;
        const uint b = min(channelByte(color.b) + dither, 255u) >> 3;
        return (r << 11) | (g << 6) | (b << 1) | alphaBit(color.a, usesHDR);
    }
    if (siz == 3u && fmt == 0u) {
        return (channelByte(color.r) << 24) | (channelByte(color.g) << 16) | (channelByte(color.b) << 8) |
               channelByte(color.a);
    }
    return 0u;
}
