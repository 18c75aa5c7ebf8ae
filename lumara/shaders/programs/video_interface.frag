// The video-output pass: the top-left videoResolution texels of the input shown over the whole
// target, gamma applied, black outside the image. With PIXEL_SCALING the sample position is first
// moved to an anti-aliased pixel-scaling position. With WHOLE_TEXELS the target shows each texel
// over whole pixels, where the filters sample texel centres: each pixel samples its texel's centre.
#version 450

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform sampler gSampler;

layout(push_constant) uniform VideoInterfaceCB {
    vec2 videoResolution;
    vec2 textureResolution;
    float gamma;
} cb;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;

void main() {
#ifdef WHOLE_TEXELS
    // A nearest sample at the centre rather than a texel fetch: a software rasteriser samples 8-bit
    // images with nearest filtering and clamped edges several pixels at a time, where its fetch reads
    // each channel of each pixel apart.
    const vec2 centre = (floor(texCoord * cb.videoResolution) + 0.5) / cb.textureResolution;
    const vec4 texel = textureLod(sampler2D(gInput, gSampler), centre, 0.0);
    outColor = vec4(pow(texel.rgb, vec3(cb.gamma)), 1.0);
#else
#ifdef PIXEL_SCALING
    const vec2 p = texCoord * cb.videoResolution;
    const vec2 c = floor(p + 0.5);
    const vec2 q = clamp((p - c) / fwidth(p) + c, c - 0.5, c + 0.5);
    const vec2 uv = q / cb.textureResolution;
#else
    const vec2 uv = texCoord * cb.videoResolution / cb.textureResolution;
#endif
    const vec2 limit = cb.videoResolution / cb.textureResolution;
    const vec2 halfTexel = 0.5 / cb.textureResolution;
    vec4 color = textureLod(sampler2D(gInput, gSampler), clamp(uv, halfTexel, limit - halfTexel), 0.0);
    color = pow(color, vec4(cb.gamma));
    const float inside = max(1.0 - float(uv.x >= limit.x) - float(uv.y >= limit.y), 0.0);
    outColor = vec4(color.rgb * inside, 1.0);
#endif
}
