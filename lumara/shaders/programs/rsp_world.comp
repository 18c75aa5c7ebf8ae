// World-space positions, normals and velocities of the frame's vertices: the object position moved
// by the world matrix of its transform index at the previous and current weights, the normal by the
// inverse-transposed matrix. Positions and velocities are three R32_SFLOAT texels per vertex,
// normals one R8G8B8A8_SNORM texel, transform indices one R16_UINT texel.
#version 450
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform textureBuffer srcNorm;
layout(set = 0, binding = 4) uniform utextureBuffer srcIndices;
layout(set = 0, binding = 5, std430) readonly buffer WorldMatrices {
    mat4 worldMats[];
};
layout(set = 0, binding = 6, std430) readonly buffer InverseTransposedMatrices {
    mat4 invTWorldMats[];
};
layout(set = 0, binding = 7, std430) readonly buffer PreviousWorldMatrices {
    mat4 prevWorldMats[];
};
layout(set = 0, binding = 8, std430) writeonly buffer Positions {
    vec4 dstPos[];
};
layout(set = 0, binding = 9, std430) writeonly buffer Normals {
    vec4 dstNorm[];
};
layout(set = 0, binding = 10, std430) writeonly buffer Velocities {
    vec4 dstVel[];
};

layout(push_constant) uniform RSPWorldCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
} cb;

vec3 fetch3(textureBuffer values, uint vertex) {
    const int base = int(3u * vertex);
    return vec3(texelFetch(values, base).r, texelFetch(values, base + 1).r, texelFetch(values, base + 2).r);
}

void main() {
    const uint i = gl_GlobalInvocationID.x;
    if (i >= cb.vertexCount) {
        return;
    }
    const uint v = cb.vertexStart + i;
    const uint w = texelFetch(srcIndices, int(v)).r;
    const vec3 position = fetch3(srcPos, v);
    const vec3 previousPosition = position - fetch3(srcVel, v);
    const vec4 current = worldMats[w] * vec4(position, 1.0);
    const vec4 previous = prevWorldMats[w] * vec4(previousPosition, 1.0);
    const vec4 world = previous * cb.prevFrameWeight + current * cb.curFrameWeight;
    dstPos[v] = world;
    dstVel[v] = vec4(current.xyz - previous.xyz, 0.0);
    const vec3 normal = mat3(invTWorldMats[w]) * texelFetch(srcNorm, int(v)).xyz;
    const float len = length(normal);
    dstNorm[v] = vec4(len > 0.0 ? normal / len : vec3(0.0), 0.0);
}
