// Composes the lighting images into one: diffuse lit by the direct and indirect light, reflection
// and refraction added, the transparent layer over it by its alpha.
#version 450

layout(set = 0, binding = 0) uniform sampler gSampler;
layout(set = 0, binding = 2) uniform texture2D gDiffuse;
layout(set = 0, binding = 3) uniform texture2D gDirectLight;
layout(set = 0, binding = 4) uniform texture2D gIndirectLight;
layout(set = 0, binding = 5) uniform texture2D gReflection;
layout(set = 0, binding = 6) uniform texture2D gRefraction;
layout(set = 0, binding = 7) uniform texture2D gTransparent;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;

vec4 read(texture2D image) {
    return textureLod(sampler2D(image, gSampler), texCoord, 0.0);
}

void main() {
    const vec4 diffuse = read(gDiffuse);
    vec3 color = diffuse.rgb * (read(gDirectLight).rgb + read(gIndirectLight).rgb);
    color += read(gReflection).rgb + read(gRefraction).rgb;
    const vec4 transparent = read(gTransparent);
    outColor = vec4(mix(color, transparent.rgb, transparent.a), diffuse.a);
}
