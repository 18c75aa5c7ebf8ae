// Counts the log-luminance of an image into 64 bins: bin 0 for black, 1 to 63 over the range that
// minLuminance and oneOverLuminanceRange place (both in log2 units).
#version 450
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform texture2D HDRTexture;
layout(set = 0, binding = 2, std430) buffer Histogram {
    uint bins[64];
} LuminanceHistogram;

layout(push_constant) uniform LuminanceHistogramCB {
    uint inputWidth;
    uint inputHeight;
    float minLuminance;
    float oneOverLuminanceRange;
} cb;

void main() {
    const uvec2 p = gl_GlobalInvocationID.xy;
    if (p.x >= cb.inputWidth || p.y >= cb.inputHeight) {
        return;
    }
    const float luminance = dot(texelFetch(HDRTexture, ivec2(p), 0).rgb, vec3(0.2126, 0.7152, 0.0722));
    uint bin = 0u;
    if (luminance > 1e-5) {
        const float position = clamp((log2(luminance) - cb.minLuminance) * cb.oneOverLuminanceRange, 0.0, 1.0);
        bin = uint(position * 62.0 + 1.0);
    }
    atomicAdd(LuminanceHistogram.bins[bin], 1u);
}
