// Framebuffer reinterpretation: the colour image stored as pixels of srcSiz and srcFmt (dithered as
// write-back does) and read back as texels of dstSiz and dstFmt, the colour-indexed ones through the
// palette: gInputTLUT holds the TMEM bytes with the palette, tlutFormat the other mode's palette bits
// plus one (both high bits set: IA16 entries, else RGBA16) and, in bits 4-7, the palette of 4-bit
// texels. Each output texel takes its bits from the big-endian bit stream of the stored row.
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#include "fb_encode.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform texture2D gInputColor;
layout(set = 0, binding = 2) uniform utexture1D gInputTLUT;
layout(set = 0, binding = 3) writeonly uniform image2D gOutput;

layout(push_constant) uniform FbReinterpretCB {
    uvec2 resolution;
    float sampleScale;
    uint srcSiz;
    uint srcFmt;
    uint dstSiz;
    uint dstFmt;
    uint tlutFormat;
    uint ditherPattern;
    uint ditherRandomSeed;
    uvec2 ditherOffset;
    uint usesHDR;
} cb;

uint storedPixel(uint x, uint y) {
    const ivec2 source = ivec2(vec2(x, y) * cb.sampleScale);
    const vec4 color = texelFetch(gInputColor, source, 0);
    const uvec2 p = uvec2(x, y) + cb.ditherOffset;
    return encodePixel(color, cb.srcFmt, cb.srcSiz, p, cb.ditherPattern, cb.ditherRandomSeed,
                       y * cb.resolution.x + x, cb.usesHDR != 0u);
}

uint tmemByte(uint source, uint index) {
    return texelFetch(gInputTLUT, int(index & 4095u), 0).r & 0xFFu;
}

#include "tmem_texel.glsl"

vec4 paletteColor(uint value, uint bits) {
    const uint index = bits == 4u ? (((cb.tlutFormat >> 4) & 15u) << 4) | value : value;
    return tmemPaletteColor(0u, (cb.tlutFormat & 0xC000u) == 0xC000u, index);
}

vec4 decodeTexel(uint value, uint bits) {
    if (cb.dstFmt == tmemFormatCI) {
        return paletteColor(value, bits);
    }
    if (bits == 16u) {
        return cb.dstFmt == tmemFormatIA ? colorFromIA16(value) : colorFromRGBA16(value);
    }
    if (bits == 32u) {
        return vec4((value >> 24) & 0xFFu, (value >> 16) & 0xFFu, (value >> 8) & 0xFFu, value & 0xFFu) / 255.0;
    }
    if (bits == 8u && cb.dstFmt == tmemFormatIA) {
        return vec4(vec3(float((value >> 4) * 17u) / 255.0), float((value & 15u) * 17u) / 255.0);
    }
    const uint maxValue = (1u << bits) - 1u;
    return vec4(float(value) / float(maxValue));
}

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.resolution))) {
        return;
    }
    const uint srcBits = 4u << min(cb.srcSiz, 3u);
    const uint dstBits = 4u << min(cb.dstSiz, 3u);
    const uint bitOffset = xy.x * dstBits;
    uint value = 0u;
    if (dstBits <= srcBits) {
        const uint word = storedPixel(bitOffset / srcBits, xy.y);
        const uint shift = srcBits - dstBits - (bitOffset % srcBits);
        value = (word >> shift) & (dstBits == 32u ? 0xFFFFFFFFu : (1u << dstBits) - 1u);
    } else {
        const uint first = bitOffset / srcBits;
        for (uint i = 0u; i < dstBits / srcBits; i++) {
            value = (value << srcBits) | storedPixel(first + i, xy.y);
        }
    }
    imageStore(gOutput, ivec2(xy), decodeTexel(value, dstBits));
}
