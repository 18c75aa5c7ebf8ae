// Post-processing of the lit image: motion blur along the flow image, exposure from the average
// luminance, then tone mapping to the white and black points of the parameter block.
#version 450
#extension GL_GOOGLE_include_directive : require
#define PARAMS_SET 0
#define PARAMS_BINDING 0
#include "raytracing_params.glsl"

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform texture2D gFlow;
layout(set = 0, binding = 3) uniform texture2D gLumaAvg;
layout(set = 0, binding = 4) uniform sampler gSampler;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;

const uint maxBlurSamples = 16u;

void main() {
    const vec2 flow = textureLod(sampler2D(gFlow, gSampler), texCoord, 0.0).xy * RtParams.motionBlurStrength;
    const uint samples = clamp(RtParams.motionBlurSamples, 1u, maxBlurSamples);
    vec3 color = vec3(0.0);
    for (uint i = 0u; i < samples; i++) {
        const float t = samples > 1u ? float(i) / float(samples - 1u) - 0.5 : 0.0;
        color += textureLod(sampler2D(gInput, gSampler), texCoord + flow * t, 0.0).rgb;
    }
    color /= float(samples);

    const float lumaAvg = max(textureLod(sampler2D(gLumaAvg, gSampler), vec2(0.5), 0.0).r, 1e-4);
    color *= RtParams.tonemapExposure / lumaAvg;
    const float white = max(RtParams.tonemapWhite, 1e-4);
    color = color * (1.0 + color / (white * white)) / (1.0 + color);
    const float black = clamp(RtParams.tonemapBlack, 0.0, 0.999);
    color = max(color - black, 0.0) / (1.0 - black);
    outColor = vec4(color, 1.0);
}
