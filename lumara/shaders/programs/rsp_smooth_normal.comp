// Smoothed world normals: each vertex of the index range gets the normalised sum of the area-weighted
// normals of every triangle of the range that has a corner at its world position.
#version 450

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(set = 0, binding = 1, std430) readonly buffer WorldPositions {
    vec4 srcWorldPos[];
};
layout(set = 0, binding = 2, std430) readonly buffer Colors {
    uint srcCol[];
};
layout(set = 0, binding = 3, std430) readonly buffer Faces {
    uint srcFaceIndices[];
};
layout(set = 0, binding = 4, std430) writeonly buffer WorldNormals {
    vec4 dstWorldNorm[];
};

layout(push_constant) uniform RSPSmoothNormalCB {
    uint indexStart;
    uint indexCount;
} cb;

const float samePosition = 1e-4;

void main() {
    const uint k = gl_GlobalInvocationID.x;
    if (k >= cb.indexCount) {
        return;
    }
    const uint vertex = srcFaceIndices[cb.indexStart + k];
    const vec3 position = srcWorldPos[vertex].xyz;
    vec3 sum = vec3(0.0);
    for (uint t = 0u; t + 2u < cb.indexCount; t += 3u) {
        const vec3 a = srcWorldPos[srcFaceIndices[cb.indexStart + t]].xyz;
        const vec3 b = srcWorldPos[srcFaceIndices[cb.indexStart + t + 1u]].xyz;
        const vec3 c = srcWorldPos[srcFaceIndices[cb.indexStart + t + 2u]].xyz;
        if (distance(a, position) < samePosition || distance(b, position) < samePosition ||
            distance(c, position) < samePosition) {
            sum += cross(b - a, c - a);
        }
    }
    const float len = length(sum);
    dstWorldNorm[vertex] = vec4(len > 0.0 ? sum / len : vec3(0.0, 0.0, 1.0), 0.0);
}
