// The menu's vertices: context pixels moved by the draw's translation, through the pushed transform
// (the projection times the document's transform) into clip space.
#version 450

layout(push_constant) uniform Constants {
    mat4 transform;
    vec2 translation;
} constants;

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outTexCoord;

void main() {
    gl_Position = constants.transform * vec4(inPosition + constants.translation, 0.0, 1.0);
    // The projection puts the top of the context at +1; Vulkan's clip space has +y down.
    gl_Position.y = -gl_Position.y;
    outColor = inColor;
    outTexCoord = inTexCoord;
}
