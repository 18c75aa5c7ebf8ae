// Downsampling: each output texel is the mean of a ResolutionScale block of input texels, offset by
// Misalignment and clamped to the input.
#version 450
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;

layout(push_constant) uniform BoxFilterCB {
    ivec2 Resolution;
    ivec2 ResolutionScale;
    ivec2 Misalignment;
} cb;

void main() {
    const ivec2 g = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(g, imageSize(gOutput)))) {
        return;
    }
    vec4 sum = vec4(0.0);
    for (int j = 0; j < cb.ResolutionScale.y; j++) {
        for (int i = 0; i < cb.ResolutionScale.x; i++) {
            const ivec2 p = clamp(g * cb.ResolutionScale + ivec2(i, j) + cb.Misalignment, ivec2(0),
                                  cb.Resolution - 1);
            sum += texelFetch(gInput, p, 0);
        }
    }
    imageStore(gOutput, g, sum / float(max(cb.ResolutionScale.x * cb.ResolutionScale.y, 1)));
}
