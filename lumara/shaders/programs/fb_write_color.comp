// Framebuffer write-back of colour: each pixel of the render target encoded as the console would
// store it, in guest byte order.
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#include "byte_order.glsl"
#include "fb_encode.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1) writeonly uniform uimageBuffer gOutput;
layout(set = 1, binding = 0) uniform texture2D gInput;

layout(push_constant) uniform FbCommonCB {
    uvec2 offset;
    uvec2 resolution;
    uint fmt;
    uint siz;
    uint ditherPattern;
    uint ditherRandomSeed;
    uint usesHDR;
} cb;

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.resolution))) {
        return;
    }
    const uvec2 p = cb.offset + xy;
    const uint k = p.y * cb.resolution.x + p.x;
    const vec4 color = texelFetch(gInput, ivec2(p), 0);
    const uint value =
        encodePixel(color, cb.fmt, cb.siz, p, cb.ditherPattern, cb.ditherRandomSeed, k, cb.usesHDR != 0u);
    imageStore(gOutput, int(k), uvec4(swapPixelBytes(value, cb.siz)));
}
