// One colour for every pixel, from a push constant.
#version 450

layout(push_constant) uniform Color {
    vec4 color;
} pushed;

layout(location = 0) out vec4 outColor;

void main() {
    outColor = pushed.color;
}
