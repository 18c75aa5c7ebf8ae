// The vertex stage of every graphics fixed pass: one triangle that covers the target, drawn as three
// vertices without vertex buffers.
#version 450

layout(location = 0) out vec2 outTexCoord;

void main() {
    const uint i = uint(gl_VertexIndex);
    const vec2 uv = vec2(i == 2u ? 2.0 : 0.0, i == 1u ? 2.0 : 0.0);
    outTexCoord = uv;
    // The renderer's clip space has +y up; Vulkan's has it down.
    gl_Position = vec4(2.0 * uv.x - 1.0, -(1.0 - 2.0 * uv.y), 1.0, 1.0);
}
