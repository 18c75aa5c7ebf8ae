// The depth test of one vertex against the background depth: when the background is at or in front
// of the vertex, the faces of the range collapse onto it; otherwise they are copied unchanged. With
// MULTISAMPLED the background depth is multisampled and sample 0 is read.
#version 450
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

layout(set = 0, binding = 1, std430) readonly buffer ScreenPositions {
    vec4 screenPos[];
};
layout(set = 0, binding = 2, std430) readonly buffer SourceFaces {
    uint srcFaceIndices[];
};
layout(set = 0, binding = 3, std430) writeonly buffer DestinationFaces {
    uint dstFaceIndices[];
};
#ifdef MULTISAMPLED
layout(set = 1, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 1, binding = 2) uniform texture2D gBackgroundDepth;
#endif

layout(push_constant) uniform RSPVertexTestZCB {
    vec2 resolutionScale;
    uint vertexIndex;
    uint srcIndexStart;
    uint dstIndexStart;
    uint indexCount;
} cb;

void main() {
    const vec4 v = screenPos[cb.vertexIndex];
    const float background = texelFetch(gBackgroundDepth, ivec2(v.xy * cb.resolutionScale), 0).r;
    const bool hidden = background <= v.z;
    for (uint k = 0u; k < cb.indexCount; k++) {
        dstFaceIndices[cb.dstIndexStart + k] = hidden ? cb.vertexIndex : srcFaceIndices[cb.srcIndexStart + k];
    }
}
