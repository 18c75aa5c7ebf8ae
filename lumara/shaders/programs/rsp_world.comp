// World-space positions, normals and velocities of the frame's vertices: the position at the frame's
// current weight moved by the world matrix of its transform index at that weight, the velocity from
// where the previous weight's matrix put it, the normal moved by the inverse-transposed matrix.
// Positions and velocities are three R32_SFLOAT texels per vertex, normals the first three of the
// vertex's four colour-or-normal bytes as R8_SINT texels (the signed view of the colour buffer),
// transform indices one R16_UINT texel. A transform index beyond the matrix arrays reads matrix 0.
#version 450
#extension GL_EXT_control_flow_attributes : require
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 4) uniform utextureBuffer srcIndices;
// The matrices are read as columns, each matrix through one load in a loop the compiler keeps: a
// software device compiles every load from a storage buffer whose index it cannot prove uniform into
// a branch per vertex and word, and a load per column made this program's first dispatch take far
// longer to compile.
layout(set = 0, binding = 5, std430) readonly buffer WorldMatrices {
    vec4 worldColumns[];
};
layout(set = 0, binding = 6, std430) readonly buffer InverseTransposedMatrices {
    vec4 invTWorldColumns[];
};
layout(set = 0, binding = 7, std430) readonly buffer PreviousWorldMatrices {
    vec4 prevWorldColumns[];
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

vec3 fetchNormal(uint vertex) {
    const int base = int(4u * vertex);
    return max(vec3(texelFetch(srcNorm, base).r, texelFetch(srcNorm, base + 1).r, texelFetch(srcNorm, base + 2).r) /
                   127.0,
               vec3(-1.0));
}

uint within(uint index, uint length) {
    return index < length ? index : 0u;
}

// The three matrices of one transform, the columns shifting down one place per load (an array
// indexed by the loop would make every dispatch slower to run).
void loadMatrices(uint index, out mat4 world, out mat4 previous, out mat4 inverseTransposed) {
    vec4 w0 = vec4(0.0), w1 = vec4(0.0), w2 = vec4(0.0), w3 = vec4(0.0);
    vec4 p0 = vec4(0.0), p1 = vec4(0.0), p2 = vec4(0.0), p3 = vec4(0.0);
    vec4 n0 = vec4(0.0), n1 = vec4(0.0), n2 = vec4(0.0), n3 = vec4(0.0);
    [[dont_unroll]] for (uint k = 0u; k < 4u; ++k) {
        w0 = w1; w1 = w2; w2 = w3;
        w3 = worldColumns[index * 4u + k];
        p0 = p1; p1 = p2; p2 = p3;
        p3 = prevWorldColumns[index * 4u + k];
        n0 = n1; n1 = n2; n2 = n3;
        n3 = invTWorldColumns[index * 4u + k];
    }
    world = mat4(w0, w1, w2, w3);
    previous = mat4(p0, p1, p2, p3);
    inverseTransposed = mat4(n0, n1, n2, n3);
}

void main() {
    const uint i = gl_GlobalInvocationID.x;
    if (i >= cb.vertexCount) {
        return;
    }
    const uint v = cb.vertexStart + i;
    const uint transform = texelFetch(srcIndices, int(v)).r;
    const uint w = within(transform, uint(min(worldColumns.length(), min(prevWorldColumns.length(),
                                                                        invTWorldColumns.length()))) / 4u);
    mat4 world, previousWorld, inverseTransposed;
    loadMatrices(w, world, previousWorld, inverseTransposed);
    // The vertex moved by its velocity since the previous workload: at weight t it stands at
    // position - velocity * (1 - t), each weight's position moved by that weight's matrix.
    const vec3 position = fetch3(srcPos, v);
    const vec3 velocity = fetch3(srcVel, v);
    const vec4 current = world * vec4(position - velocity * (1.0 - cb.curFrameWeight), 1.0);
    const vec4 previous = previousWorld * vec4(position - velocity * (1.0 - cb.prevFrameWeight), 1.0);
    dstPos[v] = current;
    dstVel[v] = vec4(current.xyz - previous.xyz, 0.0);
    const vec3 normal = mat3(inverseTransposed) * fetchNormal(v);
    const float len = length(normal);
    dstNorm[v] = vec4(len > 0.0 ? normal / len : vec3(0.0), 0.0);
}
