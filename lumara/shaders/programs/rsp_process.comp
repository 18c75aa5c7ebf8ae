// The vertex stage of the frame: each vertex of the range, at the frame's previous and current
// weights, through its world and view-projection transforms and its viewport into screen space, with
// fog in the alpha, lighting from its light records (the last one is the ambient light) and texture
// coordinates generated from its look-at record. The per-vertex arrays are the display-list side's:
// positions and velocities three R32_SFLOAT texels per vertex, texture coordinates and their
// velocities two, colours (or, when lit, normal and alpha) four R8_UINT texels in srcCol and the
// same bytes as R8_SINT in srcNorm, indices R16_UINT, light counts R8_UINT. A fog index or a look-at
// index of 0 means none; otherwise fog record index + 1, and look-at record x 4 + 1, plus 2 for
// linear generation. Screen positions are the console's pixels (y down) with the clip w. Record
// indices past the end of their buffers come from bad display lists: such a vertex reads record 0
// instead, a light range past the end lights nothing, and fog or look-at past the end is off.
#version 450
#extension GL_EXT_control_flow_attributes : require
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

struct RSPViewport {
    vec3 scale;
    vec3 translate;
};

struct RSPLight {
    vec3 posDir;
    vec3 col;
    uvec3 k; // constant, linear and quadratic attenuation
};

struct RSPLookAt {
    vec3 x;
    vec3 y;
};

layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform textureBuffer srcTc;
layout(set = 0, binding = 4) uniform textureBuffer srcTcVel;
layout(set = 0, binding = 5) uniform utextureBuffer srcCol;
layout(set = 0, binding = 6) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 7) uniform utextureBuffer srcViewProjIndices;
layout(set = 0, binding = 8) uniform utextureBuffer srcWorldIndices;
layout(set = 0, binding = 9) uniform utextureBuffer srcFogIndices;
layout(set = 0, binding = 10) uniform utextureBuffer srcLightIndices;
layout(set = 0, binding = 11) uniform utextureBuffer srcLightCounts;
layout(set = 0, binding = 12) uniform utextureBuffer srcLookAtIndices;
// The records are read as words, each record through one load in a loop the compiler keeps: a
// software device compiles every load from a storage buffer whose index it cannot prove uniform
// into a branch per vertex and word, and a load per field made this program's first dispatch take
// far longer to compile. The words lie as in the records' C++ twins (draw_data_records.h): a
// viewport 6 floats, a fog 2, a light 12 words, a look-at 6 floats, a matrix 4 columns.
layout(set = 0, binding = 13, std430) readonly buffer Viewports {
    uint rspViewportWords[];
};
layout(set = 0, binding = 14, std430) readonly buffer Fogs {
    vec2 rspFogVector[];
};
layout(set = 0, binding = 15, std430) readonly buffer Lights {
    uvec4 rspLightWords[];
};
layout(set = 0, binding = 16, std430) readonly buffer LookAts {
    uint rspLookAtWords[];
};
layout(set = 0, binding = 17, std430) readonly buffer ViewProjections {
    vec4 viewProjColumns[];
};
layout(set = 0, binding = 18, std430) readonly buffer Worlds {
    vec4 worldColumns[];
};
layout(set = 0, binding = 19, std430) writeonly buffer Positions {
    vec4 dstPos[];
};
layout(set = 0, binding = 20, std430) writeonly buffer TexCoords {
    vec2 dstTc[];
};
layout(set = 0, binding = 21, std430) writeonly buffer Colors {
    vec4 dstCol[];
};

layout(push_constant) uniform RSPProcessCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
} cb;

const float pi = 3.14159265;

const uint viewportWords = 6u;
const uint lightWords = 3u; // in uvec4
const uint lookAtWords = 6u;

// Shifting named words rather than filling an array indexed by the loop keeps each loop as cheap to
// run as the loads it replaces.

RSPViewport loadViewport(uint index) {
    uint w0 = 0u, w1 = 0u, w2 = 0u, w3 = 0u, w4 = 0u, w5 = 0u;
    [[dont_unroll]] for (uint k = 0u; k < viewportWords; ++k) {
        w0 = w1; w1 = w2; w2 = w3; w3 = w4; w4 = w5;
        w5 = rspViewportWords[index * viewportWords + k];
    }
    return RSPViewport(uintBitsToFloat(uvec3(w0, w1, w2)), uintBitsToFloat(uvec3(w3, w4, w5)));
}

RSPLookAt loadLookAt(uint index) {
    uint w0 = 0u, w1 = 0u, w2 = 0u, w3 = 0u, w4 = 0u, w5 = 0u;
    [[dont_unroll]] for (uint k = 0u; k < lookAtWords; ++k) {
        w0 = w1; w1 = w2; w2 = w3; w3 = w4; w4 = w5;
        w5 = rspLookAtWords[index * lookAtWords + k];
    }
    return RSPLookAt(uintBitsToFloat(uvec3(w0, w1, w2)), uintBitsToFloat(uvec3(w3, w4, w5)));
}

RSPLight loadLight(uint index) {
    uvec4 w0 = uvec4(0u), w1 = uvec4(0u), w2 = uvec4(0u);
    [[dont_unroll]] for (uint k = 0u; k < lightWords; ++k) {
        w0 = w1; w1 = w2;
        w2 = rspLightWords[index * lightWords + k];
    }
    return RSPLight(uintBitsToFloat(w0.xyz), uintBitsToFloat(uvec3(w0.w, w1.xy)), w2.yzw);
}

mat4 loadWorld(uint index) {
    vec4 c0 = vec4(0.0), c1 = vec4(0.0), c2 = vec4(0.0), c3 = vec4(0.0);
    [[dont_unroll]] for (uint k = 0u; k < 4u; ++k) {
        c0 = c1; c1 = c2; c2 = c3;
        c3 = worldColumns[index * 4u + k];
    }
    return mat4(c0, c1, c2, c3);
}

mat4 loadViewProj(uint index) {
    vec4 c0 = vec4(0.0), c1 = vec4(0.0), c2 = vec4(0.0), c3 = vec4(0.0);
    [[dont_unroll]] for (uint k = 0u; k < 4u; ++k) {
        c0 = c1; c1 = c2; c2 = c3;
        c3 = viewProjColumns[index * 4u + k];
    }
    return mat4(c0, c1, c2, c3);
}

vec3 fetch3(textureBuffer values, uint vertex) {
    const int base = int(3u * vertex);
    return vec3(texelFetch(values, base).r, texelFetch(values, base + 1).r, texelFetch(values, base + 2).r);
}

vec2 fetch2(textureBuffer values, uint vertex) {
    const int base = int(2u * vertex);
    return vec2(texelFetch(values, base).r, texelFetch(values, base + 1).r);
}

uint fetchIndex(utextureBuffer values, uint vertex) {
    return texelFetch(values, int(vertex)).r;
}

vec4 fetchColor(uint vertex) {
    const int base = int(4u * vertex);
    return vec4(texelFetch(srcCol, base).r, texelFetch(srcCol, base + 1).r, texelFetch(srcCol, base + 2).r,
                texelFetch(srcCol, base + 3).r) / 255.0;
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

vec3 light(uint first, uint count, vec3 normal, vec3 position) {
    vec3 color = loadLight(first + count - 1u).col; // the ambient light
    for (uint j = 0u; j + 1u < count; j++) {
        const RSPLight l = loadLight(first + j);
        const bool point = l.k != uvec3(0u);
        if (point) {
            const vec3 toLight = l.posDir - position;
            const float d = length(toLight);
            const float attenuation = float(l.k.x) + float(l.k.y) * d + float(l.k.z) * d * d;
            const float facing = max(dot(normal, toLight / max(d, 1e-6)), 0.0);
            color += l.col * facing / max(attenuation / 8.0, 1.0);
        } else {
            const vec3 direction = l.posDir;
            const float len = length(direction);
            color += l.col * max(dot(normal, len > 0.0 ? direction / len : direction), 0.0);
        }
    }
    return min(color, vec3(1.0));
}

void main() {
    const uint i = gl_GlobalInvocationID.x;
    if (i >= cb.vertexCount) {
        return;
    }
    const uint v = cb.vertexStart + i;
    const vec3 position = fetch3(srcPos, v);
    // The deltas lead from the previous workload's vertex to this one's, so the vertex at the frame's
    // weight lies that much of the way along: full sync (weight 1) keeps the position as it came.
    const float behind = 1.0 - cb.curFrameWeight;
    const vec3 objectPos = position - fetch3(srcVel, v) * behind;
    const vec2 tc = fetch2(srcTc, v);
    vec2 texCoord = tc - fetch2(srcTcVel, v) * behind;

    const uint vp = fetchIndex(srcViewProjIndices, v);
    const mat4 world = loadWorld(within(fetchIndex(srcWorldIndices, v), uint(worldColumns.length()) / 4u));
    const vec4 worldPos = world * vec4(objectPos, 1.0);
    const vec4 clip = loadViewProj(within(vp, uint(viewProjColumns.length()) / 4u)) * worldPos;
    const vec3 ndc = clip.w != 0.0 ? clip.xyz / clip.w : vec3(0.0);
    const RSPViewport viewport = loadViewport(within(vp, uint(rspViewportWords.length()) / viewportWords));
    vec3 screen = ndc * viewport.scale + viewport.translate;
    screen.y = -ndc.y * viewport.scale.y + viewport.translate.y;
    dstPos[v] = vec4(screen, clip.w);

    vec4 color = fetchColor(v);
    const uint firstLight = fetchIndex(srcLightIndices, v);
    uint lightCount = fetchIndex(srcLightCounts, v);
    if (firstLight + lightCount > uint(rspLightWords.length()) / lightWords) {
        lightCount = 0u;
    }
    uint lookAt = fetchIndex(srcLookAtIndices, v);
    if (lookAt != 0u && (lookAt - 1u) / 4u >= uint(rspLookAtWords.length()) / lookAtWords) {
        lookAt = 0u;
    }
    if (lightCount > 0u || lookAt != 0u) {
        const vec3 normal = normalize(mat3(world) * fetchNormal(v) + vec3(0.0, 0.0, 1e-6));
        if (lightCount > 0u) {
            color.rgb = light(firstLight, lightCount, normal, worldPos.xyz);
        }
        if (lookAt != 0u) {
            const RSPLookAt record = loadLookAt((lookAt - 1u) / 4u);
            const float s = dot(normal, record.x);
            const float t = dot(normal, record.y);
            const bool linear = ((lookAt - 1u) & 2u) != 0u;
            texCoord = linear ? vec2(acos(clamp(-s, -1.0, 1.0)), acos(clamp(-t, -1.0, 1.0))) / pi
                              : vec2(s, t) * 0.5 + 0.5;
        }
    }
    const uint fogIndex = fetchIndex(srcFogIndices, v);
    if (fogIndex != 0u && fogIndex <= uint(rspFogVector.length())) {
        const vec2 fog = rspFogVector[fogIndex - 1u]; // multiplier, offset
        color.a = clamp((ndc.z * fog.x + fog.y) / 255.0, 0.0, 1.0);
    }
    dstTc[v] = texCoord;
    dstCol[v] = color;
}
