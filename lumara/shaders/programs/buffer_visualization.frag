// Shows one image of the raster-common set, chosen by the parameter block's visualizationMode:
// 0 diffuse, 1 shading normal, 2 depth, 3 direct light, 4 indirect light, 5 reflection,
// 6 refraction, 7 flow; other modes show the diffuse image.
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_shader_image_load_formatted : require
#define PARAMS_SET 0
#define PARAMS_BINDING 25
#include "raytracing_params.glsl"

layout(set = 0, binding = 47) readonly uniform image2D gShadingNormal;
layout(set = 0, binding = 49) readonly uniform image2D gDiffuse;
layout(set = 0, binding = 51) readonly uniform image2D gDirectLightAccum;
layout(set = 0, binding = 52) readonly uniform image2D gIndirectLightAccum;
layout(set = 0, binding = 53) readonly uniform image2D gReflection;
layout(set = 0, binding = 54) readonly uniform image2D gRefraction;
layout(set = 0, binding = 56) readonly uniform image2D gFlow;
layout(set = 0, binding = 60) readonly uniform image2D gDepth;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;

void main() {
    const ivec2 p = ivec2(texCoord * RtParams.resolution.xy);
    vec3 color;
    switch (RtParams.visualizationMode) {
    case 1: color = imageLoad(gShadingNormal, p).xyz * 0.5 + 0.5; break;
    case 2: color = vec3(imageLoad(gDepth, p).r); break;
    case 3: color = imageLoad(gDirectLightAccum, p).rgb; break;
    case 4: color = imageLoad(gIndirectLightAccum, p).rgb; break;
    case 5: color = imageLoad(gReflection, p).rgb; break;
    case 6: color = imageLoad(gRefraction, p).rgb; break;
    case 7: color = vec3(abs(imageLoad(gFlow, p).xy), 0.0); break;
    default: color = imageLoad(gDiffuse, p).rgb; break;
    }
    outColor = vec4(color, 1.0);
}
