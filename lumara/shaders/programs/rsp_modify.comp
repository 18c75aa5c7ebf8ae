// Vertex modifications of the frame's screen positions: pairs of words (vertex << 1 | depth flag,
// value); with the flag set the value is a 16.16 depth, else two signed 14.2 coordinates.
#version 450
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform utextureBuffer srcModifyPos;
layout(set = 0, binding = 2, std430) buffer ScreenPositions {
    vec4 screenPos[];
};

layout(push_constant) uniform RSPModifyCB {
    uint modifyCount;
} cb;

void main() {
    const uint i = gl_GlobalInvocationID.x;
    if (i >= cb.modifyCount) {
        return;
    }
    const uint w0 = texelFetch(srcModifyPos, int(2u * i)).r;
    const uint w1 = texelFetch(srcModifyPos, int(2u * i + 1u)).r;
    const uint vertex = w0 >> 1;
    // A record past the positions the frame holds changes nothing.
    if (vertex >= uint(screenPos.length())) {
        return;
    }
    if ((w0 & 1u) != 0u) {
        screenPos[vertex].z = float(w1) / 65536.0;
    } else {
        screenPos[vertex].x = float(int(w1) >> 16) * 0.25;
        screenPos[vertex].y = float(int(w1 << 16) >> 16) * 0.25;
    }
}
