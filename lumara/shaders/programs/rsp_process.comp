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
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

struct RSPViewport {
    float scale[3];
    float translate[3];
};

struct RSPFog {
    float mul;
    float offset;
};

struct RSPLight {
    float posDir[3];
    float col[3];
    float colc[3];
    uint kc;
    uint kl;
    uint kq;
};

struct RSPLookAt {
    float x[3];
    float y[3];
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
layout(set = 0, binding = 13, std430) readonly buffer Viewports {
    RSPViewport rspViewportVector[];
};
layout(set = 0, binding = 14, std430) readonly buffer Fogs {
    RSPFog rspFogVector[];
};
layout(set = 0, binding = 15, std430) readonly buffer Lights {
    RSPLight rspLightVector[];
};
layout(set = 0, binding = 16, std430) readonly buffer LookAts {
    RSPLookAt rspLookAtVector[];
};
layout(set = 0, binding = 17, std430) readonly buffer ViewProjections {
    mat4 viewProjTransforms[];
};
layout(set = 0, binding = 18, std430) readonly buffer Worlds {
    mat4 worldTransforms[];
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

vec3 vec3Of(float v[3]) {
    return vec3(v[0], v[1], v[2]);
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
    const RSPLight ambient = rspLightVector[first + count - 1u];
    vec3 color = vec3Of(ambient.col);
    for (uint j = 0u; j + 1u < count; j++) {
        const RSPLight l = rspLightVector[first + j];
        const bool point = l.kc != 0u || l.kl != 0u || l.kq != 0u;
        if (point) {
            const vec3 toLight = vec3Of(l.posDir) - position;
            const float d = length(toLight);
            const float attenuation = float(l.kc) + float(l.kl) * d + float(l.kq) * d * d;
            const float facing = max(dot(normal, toLight / max(d, 1e-6)), 0.0);
            color += vec3Of(l.col) * facing / max(attenuation / 8.0, 1.0);
        } else {
            const vec3 direction = vec3Of(l.posDir);
            const float len = length(direction);
            color += vec3Of(l.col) * max(dot(normal, len > 0.0 ? direction / len : direction), 0.0);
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
    const mat4 world = worldTransforms[within(fetchIndex(srcWorldIndices, v), uint(worldTransforms.length()))];
    const vec4 worldPos = world * vec4(objectPos, 1.0);
    const vec4 clip = viewProjTransforms[within(vp, uint(viewProjTransforms.length()))] * worldPos;
    const vec3 ndc = clip.w != 0.0 ? clip.xyz / clip.w : vec3(0.0);
    const RSPViewport viewport = rspViewportVector[within(vp, uint(rspViewportVector.length()))];
    vec3 screen = ndc * vec3Of(viewport.scale) + vec3Of(viewport.translate);
    screen.y = -ndc.y * viewport.scale[1] + viewport.translate[1];
    dstPos[v] = vec4(screen, clip.w);

    vec4 color = fetchColor(v);
    const uint firstLight = fetchIndex(srcLightIndices, v);
    uint lightCount = fetchIndex(srcLightCounts, v);
    if (firstLight + lightCount > uint(rspLightVector.length())) {
        lightCount = 0u;
    }
    uint lookAt = fetchIndex(srcLookAtIndices, v);
    if (lookAt != 0u && (lookAt - 1u) / 4u >= uint(rspLookAtVector.length())) {
        lookAt = 0u;
    }
    if (lightCount > 0u || lookAt != 0u) {
        const vec3 normal = normalize(mat3(world) * fetchNormal(v) + vec3(0.0, 0.0, 1e-6));
        if (lightCount > 0u) {
            color.rgb = light(firstLight, lightCount, normal, worldPos.xyz);
        }
        if (lookAt != 0u) {
            const RSPLookAt record = rspLookAtVector[(lookAt - 1u) / 4u];
            const float s = dot(normal, vec3Of(record.x));
            const float t = dot(normal, vec3Of(record.y));
            const bool linear = ((lookAt - 1u) & 2u) != 0u;
            texCoord = linear ? vec2(acos(clamp(-s, -1.0, 1.0)), acos(clamp(-t, -1.0, 1.0))) / pi
                              : vec2(s, t) * 0.5 + 0.5;
        }
    }
    const uint fogIndex = fetchIndex(srcFogIndices, v);
    if (fogIndex != 0u && fogIndex <= uint(rspFogVector.length())) {
        const RSPFog fog = rspFogVector[fogIndex - 1u];
        color.a = clamp((ndc.z * fog.mul + fog.offset) / 255.0, 0.0, 1.0);
    }
    dstTc[v] = texCoord;
    dstCol[v] = color;
}
