// Draws the pixels that framebuffer change detection marked: the colour, or with DRAW_DEPTH the
// depth; unmarked pixels are discarded.
#version 450
#extension GL_EXT_samplerless_texture_functions : require

layout(set = 0, binding = 1) uniform texture2D gColor;
layout(set = 0, binding = 2) uniform texture2D gDepth;
layout(set = 0, binding = 3) uniform texture2D gBoolean;

layout(push_constant) uniform FbChangesDrawCommonCB {
    uvec2 Resolution;
} cb;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;

void main() {
    const ivec2 p = ivec2(texCoord * vec2(cb.Resolution));
    if (texelFetch(gBoolean, p, 0).r == 0.0) {
        discard;
    }
#ifdef DRAW_DEPTH
    outColor = vec4(0.0);
    gl_FragDepth = texelFetch(gDepth, p, 0).r;
#else
    outColor = texelFetch(gColor, p, 0);
#endif
}
