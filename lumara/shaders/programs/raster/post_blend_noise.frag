// The post-blend noise passes, drawn over a draw whose RGB dither mode is noise: NOISE_MODE 0 gives
// the value the add pass adds, 1 the value the reverse-subtract pass that follows it takes away
// (together zero-mean noise of the dither strength), 2 the value the lone negative pass takes away.
// Only the colour is written; the blend keeps the target's alpha.
#version 450
#extension GL_GOOGLE_include_directive : require

#include "raster_noise.glsl"

layout(push_constant) uniform RasterParams {
    uint renderIndex;
    uint padding0;
    uint padding1;
    uint padding2;
    vec2 screenScale;
    vec2 screenOffset;
} raster;

layout(set = 0, binding = 1) uniform FrParams {
    uint frameCount;
    uint viewUbershaders;
    float ditherNoiseStrength;
} frameParams;

layout(location = 0) out vec4 pixelColor;

void main() {
    const uvec2 pixel = uvec2(gl_FragCoord.xy);
    const float n = float(rasterNoise(pixel, frameParams.frameCount ^ raster.renderIndex) >> 24) / 255.0;
    const float step = frameParams.ditherNoiseStrength / 255.0;
#if NOISE_MODE == 0
    pixelColor = vec4(vec3(n * step), 0.0);
#elif NOISE_MODE == 1
    pixelColor = vec4(vec3((1.0 - n) * step), 0.0);
#else
    pixelColor = vec4(vec3(n * step), 0.0);
#endif
}
