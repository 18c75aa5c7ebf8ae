// Decodes texture memory (TMEM) into an RGBA image, one thread per texel: every texel format and
// size, odd rows with their 32-bit words swapped, RGBA32 split over the two halves, palettes. Every
// TMEM index is held to the 4,096 bytes and the palette number to 0-15.
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#include "color16.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2) writeonly uniform image2D RGBA32;

layout(push_constant) uniform TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
} cb;

const uint formatRGBA = 0u;
const uint formatCI = 2u;
const uint formatIA = 3u;
const uint formatI = 4u;

uint readByte(uint index) {
    return texelFetch(TMEM, int(index & 4095u), 0).r & 0xFFu;
}

// The TMEM index of byte offset u of the tile on row y.
uint tmemIndex(uint u, uint y, uint mask, bool upperHalf) {
    uint index;
    if ((y & 1u) != 0u) {
        const uint rowStart = cb.stride == 0u ? 0u : (u / cb.stride) * cb.stride;
        index = cb.address + rowStart + (((u - rowStart) / 4u) ^ 1u) * 4u + (u & 3u);
    } else {
        index = cb.address + u;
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

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.Resolution))) {
        return;
    }
    const uint x = xy.x;
    const uint y = xy.y;
    const uint palette = cb.palette & 15u;
    const bool rgba32 = cb.fmt == formatRGBA && cb.siz == 3u;
    const uint size = rgba32 ? 2u : cb.siz;
    const uint mask = (rgba32 || cb.tlut != 0u) ? 2047u : 4095u;
    const uint t = y * cb.stride + ((x << size) >> 1);
    const uint b0 = readByte(tmemIndex(t, y, mask, false));
    const uint b1 = readByte(tmemIndex(t + 1u, y, mask, false));
    const uint b2 = readByte(tmemIndex(rgba32 ? t : t + 2u, y, mask, rgba32));
    const uint b3 = readByte(tmemIndex(rgba32 ? t + 1u : t + 3u, y, mask, rgba32));
    const uint n = (x & 1u) == 0u ? (b0 >> 4) : (b0 & 15u);

    vec4 color = vec4(0.0, 0.0, 0.0, 1.0);
    if (cb.tlut != 0u) {
        const uint entry = size == 0u ? 2048u + (palette << 7) + (n << 3) : 2048u + (b0 << 3);
        const uint v = (readByte(entry) << 8) | readByte(entry + 1u);
        if (cb.tlut == 0x8000u) {
            color = colorFromRGBA16(v);
        } else if (cb.tlut == 0xC000u) {
            color = colorFromIA16(v);
        }
    } else if (cb.fmt <= formatI && cb.fmt != 1u) {
        if (size == 0u) {
            if (cb.fmt == formatIA) {
                const uint i = n & 14u;
                color = vec4(vec3(float((i << 4) | (i << 1) | (i >> 2)) / 255.0), float(n & 1u));
            } else if (cb.fmt == formatCI) {
                color = vec4(float((palette << 4) | n) / 255.0);
            } else {
                color = widen4(n);
            }
        } else if (size == 1u) {
            if (cb.fmt == formatIA) {
                color = vec4(widen4(b0 >> 4).rgb, widen4(b0 & 15u).a);
            } else {
                color = vec4(float(b0) / 255.0);
            }
        } else if (cb.siz == 2u) {
            // By the texel's own size: RGBA32 reads with the 16-bit size yet decodes as 32-bit.
            const uint v = (b0 << 8) | b1;
            if (cb.fmt == formatRGBA) {
                color = colorFromRGBA16(v);
            } else if (cb.fmt == formatIA) {
                color = vec4(vec3(b0), b1) / 255.0;
            } else {
                color = vec4(b0, b1, b0, b1) / 255.0;
            }
        } else if (cb.siz == 3u) {
            if (rgba32) {
                color = vec4(b0, b1, b2, b3) / 255.0;
            } else if ((x & 1u) != 0u) {
                color = vec4(b0, b1, b0, b1) / 255.0;
            } else {
                color = vec4(b2, b3, b2, b3) / 255.0;
            }
        }
    }
    imageStore(RGBA32, ivec2(xy), color);
}
