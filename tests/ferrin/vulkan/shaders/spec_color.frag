// A colour whose red and green come from two specialisation constants with ids apart.
#version 450

layout(constant_id = 3) const float red = 0.0;
layout(constant_id = 7) const float green = 0.0;

layout(location = 0) out vec4 outColor;

void main() {
    outColor = vec4(red, green, 0.0, 1.0);
}
