// Sets the one-texel luminance image (R32_FLOAT) to a given value.
#version 450

layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

layout(set = 0, binding = 1, r32f) writeonly uniform image2D LuminanceOutput;

layout(push_constant) uniform HistogramSetCB {
    float luminanceValue;
} cb;

void main() {
    imageStore(LuminanceOutput, ivec2(0), vec4(cb.luminanceValue));
}
