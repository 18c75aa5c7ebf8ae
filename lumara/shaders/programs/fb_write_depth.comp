// Framebuffer write-back of depth: each depth encoded as the console's 16-bit depth word with its two
// bytes swapped. With MULTISAMPLED the target is multisampled and sample 0 is read.
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#include "byte_order.glsl"
#include "depth16.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1) writeonly uniform uimageBuffer gOutput;
#ifdef MULTISAMPLED
layout(set = 1, binding = 0) uniform texture2DMS gInput;
#else
layout(set = 1, binding = 0) uniform texture2D gInput;
#endif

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
    const float depth = texelFetch(gInput, ivec2(p), 0).r;
    imageStore(gOutput, int(p.y * cb.resolution.x + p.x), uvec4(swapPixelBytes(wordFromDepth(depth), 2u)));
}
