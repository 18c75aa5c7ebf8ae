// Depth of a render target rewritten as colour: the console's 16-bit depth word read back as a
// 5-5-5-1 colour. With SAMPLE_COUNT the target is multisampled and the smallest depth counts.
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#include "color16.glsl"
#include "depth16.glsl"

#ifdef SAMPLE_COUNT
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif

layout(push_constant) uniform RenderTargetCopyCB {
    uint usesHDR;
} cb;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;

void main() {
    const ivec2 p = ivec2(gl_FragCoord.xy);
#ifdef SAMPLE_COUNT
    float depth = 1.0;
    for (int s = 0; s < SAMPLE_COUNT; s++) {
        depth = min(depth, texelFetch(gInput, p, s).r);
    }
#else
    const float depth = texelFetch(gInput, p, 0).r;
#endif
    outColor = colorFromRGBA16(wordFromDepth(depth));
}
