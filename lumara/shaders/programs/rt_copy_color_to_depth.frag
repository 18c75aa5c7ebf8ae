// Colour of a render target rewritten as depth: the colour's 16-bit word decoded as the console's
// depth word. With SAMPLE_COUNT every sample is decoded and the smallest depth is written.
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
    const bool usesHDR = cb.usesHDR != 0u;
#ifdef SAMPLE_COUNT
    float depth = 1.0;
    for (int s = 0; s < SAMPLE_COUNT; s++) {
        depth = min(depth, depthFromWord(rgba16FromColor(texelFetch(gInput, p, s), usesHDR)));
    }
#else
    const float depth = depthFromWord(rgba16FromColor(texelFetch(gInput, p, 0), usesHDR));
#endif
    outColor = vec4(0.0);
    gl_FragDepth = depth;
}
