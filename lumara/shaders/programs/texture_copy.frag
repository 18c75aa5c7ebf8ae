// A texture copied texel for texel: the position is texture coordinate x uvScale + uvScroll, in
// texels. With SAMPLE_COUNT the texture is multisampled and its samples are averaged.
#version 450
#extension GL_EXT_samplerless_texture_functions : require

#ifdef SAMPLE_COUNT
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif

layout(push_constant) uniform TextureCopyCB {
    vec2 uvScroll;
    vec2 uvScale;
} cb;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;

void main() {
    const ivec2 p = ivec2(texCoord * cb.uvScale + cb.uvScroll);
#ifdef SAMPLE_COUNT
    vec4 sum = vec4(0.0);
    for (int s = 0; s < SAMPLE_COUNT; s++) {
        sum += texelFetch(gInput, p, s);
    }
    outColor = sum / float(SAMPLE_COUNT);
#else
    outColor = texelFetch(gInput, p, 0);
#endif
}
