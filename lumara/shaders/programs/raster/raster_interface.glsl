// The interface of the raster pass: its push constants, the common set, the two texture arrays and
// the framebuffer-pair set, and the five description words (RenderParams). The ubershader reads the
// words per draw from DynamicRenderParams (UBERSHADER defined); the specialisable modules declare
// them as specialisation constants, so that specialising a module folds every test on them.

layout(push_constant) uniform RasterParams {
    uint renderIndex;
    uint padding0;
    uint padding1;
    uint padding2;
    vec2 screenScale;
    vec2 screenOffset;
} raster;

layout(set = 0, binding = 1) uniform FrParams {
    uint frameCount;
    uint viewUbershaders;
    float ditherNoiseStrength;
} frameParams;

struct RDPParams {
    vec4 primColor;
    vec2 primLOD; // fraction and minimum
    vec2 primDepth;
    vec4 envColor;
    vec4 fogColor;
    vec4 blendColor;
    float keyCenter[3];
    float keyScale[3];
    int convertK[6];
};

struct RDPTile {
    uint fmt;
    uint siz;
    uint stride;
    uint address;
    uint palette;
    uint maskWidth;
    uint maskHeight;
    float shiftScaleS;
    float shiftScaleT;
    float uls;
    float ult;
    float lrs;
    float lrt;
    uint cms;
    uint cmt;
    uint samplerIndex;
};

struct GPUTile {
    float ulScale[2];
    float tcScale[2];
    uint texelShift[2];
    uint texelMask[2];
    uint textureIndex;
    float textureDimensions[3];
    uint flags;
};

struct RenderIndices {
    uint instanceIndex;
    uint faceIndicesStart;
    uint rdpTileIndex;
    uint rdpTileCount;
    uint highlightColor;
};

struct RenderParams {
    uint ccL;
    uint ccH;
    uint omL;
    uint omH;
    uint flags;
};

#include "raster_records.glsl"

layout(std430, set = 0, binding = 5) readonly buffer InstanceRenderIndices { RenderIndices instanceRenderIndices[]; };
#ifdef UBERSHADER
layout(std430, set = 0, binding = 6) readonly buffer DynamicRenderParamsBuffer { RenderParams DynamicRenderParams[]; };
#endif

layout(set = 0, binding = 24) uniform sampler gNearestClampClampSampler;

layout(set = 1, binding = 0) uniform texture2D gTextures[];
layout(set = 2, binding = 0) uniform utexture1D gTMEM[];

layout(set = 3, binding = 0) uniform FbParams {
    vec2 resolution;
    vec2 resolutionScale;
    float horizontalMisalignment;
} fbParams;
#ifdef MULTISAMPLED
layout(set = 3, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 3, binding = 2) uniform texture2D gBackgroundDepth;
#endif

#ifdef UBERSHADER
uint rpOtherModeL;
uint rpOtherModeH;
uint rpColorCombinerL;
uint rpColorCombinerH;
uint rpFlagsValue;

// Reads the words of the draw being drawn; call first in main.
void loadRenderParams() {
    const RenderParams rp = DynamicRenderParams[instanceRenderIndices[raster.renderIndex].instanceIndex];
    rpOtherModeL = rp.omL;
    rpOtherModeH = rp.omH;
    rpColorCombinerL = rp.ccL;
    rpColorCombinerH = rp.ccH;
    rpFlagsValue = rp.flags;
}
#else
layout(constant_id = 0) const uint rpOtherModeL = 0u;
layout(constant_id = 1) const uint rpOtherModeH = 0u;
#ifndef VERTEX_STAGE
layout(constant_id = 2) const uint rpColorCombinerL = 0u;
layout(constant_id = 3) const uint rpColorCombinerH = 0u;
#endif
layout(constant_id = 4) const uint rpFlagsValue = 0u;

void loadRenderParams() {}
#endif

// The renderer's own flag bits (RenderFlags).
const uint flagRect = 1u << 0;
const uint flagCulling = 1u << 2;
const uint flagSmoothShade = 1u << 3;
const uint flagLinearFiltering = 1u << 4;
const uint flagUsesTexel0 = 1u << 17;
const uint flagUsesTexel1 = 1u << 18;
const uint flagTextureLOD = 1u << 28;
const uint flagHighColorTargets = 1u << 29;

uint cycleType() {
    return (rpOtherModeH >> 20) & 3u;
}
