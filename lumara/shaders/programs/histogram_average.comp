// Averages the luminance histogram (one bin per thread of the group) into the one-texel luminance
// image, adapting from its previous value over timeDelta with rate tau. The image is R32_FLOAT.
#version 450

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1, std430) readonly buffer Histogram {
    uint bins[64];
} LuminanceHistogram;
layout(set = 0, binding = 2, r32f) uniform image2D LuminanceOutput;

layout(push_constant) uniform HistogramAverageCB {
    uint pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
} cb;

shared float weighted[64];

void main() {
    const uint i = gl_LocalInvocationIndex;
    const uint count = LuminanceHistogram.bins[i];
    weighted[i] = float(count) * float(i);
    barrier();
    for (uint step = 32u; step > 0u; step >>= 1) {
        if (i < step) {
            weighted[i] += weighted[i + step];
        }
        barrier();
    }
    if (i != 0u) {
        return;
    }
    const float lit = max(float(cb.pixelCount) - float(count), 1.0);
    const float averageBin = weighted[0] / lit - 1.0;
    const float luminance = exp2(averageBin / 62.0 * cb.luminanceRange + cb.minLuminance);
    const float previous = imageLoad(LuminanceOutput, ivec2(0)).r;
    const float adapted = previous + (luminance - previous) * (1.0 - exp(-cb.timeDelta * cb.tau));
    imageStore(LuminanceOutput, ivec2(0), vec4(adapted));
}
