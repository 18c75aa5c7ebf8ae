// Framebuffer change detection: decodes the framebuffer pixels read from guest memory into the
// change images (colour, or depth for depth buffers) and marks them. With COMPARE only pixels whose
// word differs from the current one are decoded and counted; the others are marked unchanged.
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#include "byte_order.glsl"
#include "color16.glsl"
#include "depth16.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform utextureBuffer gNewInput;
layout(set = 0, binding = 2) uniform utextureBuffer gCurInput;
layout(set = 0, binding = 3, std430) buffer OutputCount {
    uint gOutputCount[];
};
layout(set = 1, binding = 0) writeonly uniform image2D gOutputChangeColor;
layout(set = 1, binding = 1) writeonly uniform image2D gOutputChangeDepth;
layout(set = 1, binding = 2) writeonly uniform image2D gOutputChangeBoolean;

layout(push_constant) uniform FbCommonCB {
    uvec2 offset;
    uvec2 resolution;
    uint fmt;
    uint siz;
    uint ditherPattern;
    uint ditherRandomSeed;
    uint usesHDR;
} cb;

// The framebuffer format the framebuffer code gives depth buffers.
const uint depthFormat = 5u;

vec4 decodeColor(uint value) {
    if (cb.siz == 1u) {
        return vec4(float(value & 0xFFu) / 255.0);
    }
    if (cb.siz == 2u && cb.fmt == 0u) {
        return colorFromRGBA16(value);
    }
    if (cb.siz == 3u && cb.fmt == 0u) {
        return vec4((value >> 24) & 0xFFu, (value >> 16) & 0xFFu, (value >> 8) & 0xFFu, value & 0xFFu) / 255.0;
    }
    return vec4(0.0);
}

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.resolution))) {
        return;
    }
    const int k = int(xy.y * cb.resolution.x + xy.x);
    const ivec2 p = ivec2(cb.offset + xy);
    const uint word = texelFetch(gNewInput, k).r;
#ifdef COMPARE
    if (word == texelFetch(gCurInput, k).r) {
        imageStore(gOutputChangeBoolean, p, vec4(0.0));
        return;
    }
    atomicAdd(gOutputCount[0], 1u);
#endif
    const uint value = swapPixelBytes(word, cb.siz);
    if (cb.fmt == depthFormat) {
        imageStore(gOutputChangeDepth, p, vec4(depthFromWord(value)));
    } else {
        imageStore(gOutputChangeColor, p, decodeColor(value));
    }
    imageStore(gOutputChangeBoolean, p, vec4(1.0));
}
