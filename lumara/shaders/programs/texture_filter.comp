// Smooths a texture with a 3x3 tent filter read through the nearest clamp sampler.
#version 450

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;

layout(push_constant) uniform TextureCB {
    uvec2 TextureSize;
    vec2 TexelSize;
} cb;

void main() {
    const uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, cb.TextureSize))) {
        return;
    }
    const vec2 centre = (vec2(p) + 0.5) * cb.TexelSize;
    vec4 sum = vec4(0.0);
    for (int j = -1; j <= 1; j++) {
        for (int i = -1; i <= 1; i++) {
            const float weight = float((2 - abs(i)) * (2 - abs(j)));
            sum += weight * textureLod(sampler2D(gInput, gSampler), centre + vec2(i, j) * cb.TexelSize, 0.0);
        }
    }
    imageStore(gOutput, ivec2(p), sum / 16.0);
}
