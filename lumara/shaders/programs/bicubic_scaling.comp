// Bicubic scaling approximated by four bilinear reads, blended with weight 0.9166667 on the first
// position in each direction.
#version 450

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;

layout(push_constant) uniform BicubicCB {
    uvec2 InputResolution;
    uvec2 OutputResolution;
} cb;

vec4 read(float x, float y) {
    return textureLod(sampler2D(gInput, gSampler), vec2(x, y) / vec2(cb.InputResolution), 0.0);
}

void main() {
    const uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, cb.OutputResolution))) {
        return;
    }
    const float w = 0.9166667;
    const vec2 first = vec2(p) - 0.5 + 0.38636366;
    const vec2 second = vec2(p) + 1.5 - 0.25;
    const vec4 row0 = read(first.x, first.y) * w + read(second.x, first.y) * (1.0 - w);
    const vec4 row1 = read(first.x, second.y) * w + read(second.x, second.y) * (1.0 - w);
    imageStore(gOutput, ivec2(p), row0 * w + row1 * (1.0 - w));
}
