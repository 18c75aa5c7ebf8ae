// The push-constant blocks of the fixed passes as the CPU side fills them: tightly packed 32-bit
// fields in the order the shader programs declare them.
#pragma once

#include <cstdint>

namespace Lumara {

struct BicubicCB {
    std::uint32_t InputResolution[2];
    std::uint32_t OutputResolution[2];
};

// All three pairs are signed, unlike the unsigned pairs of BicubicCB, so Misalignment can hold
// negative values.
struct BoxFilterCB {
    std::int32_t Resolution[2];
    std::int32_t ResolutionScale[2];
    std::int32_t Misalignment[2];
};

struct FbCommonCB {
    std::uint32_t offset[2];
    std::uint32_t resolution[2];
    // The format comes before the size here and in TextureDecodeCB, but FbReinterpretCB puts the
    // size first. Fill these blocks by field name, not by position.
    std::uint32_t fmt;
    std::uint32_t siz;
    std::uint32_t ditherPattern;
    std::uint32_t ditherRandomSeed;
    // Flags are 32-bit integers because a C++ bool normally takes one byte and would break the
    // packing.
    std::uint32_t usesHDR;
};

struct FbReinterpretCB {
    std::uint32_t resolution[2];
    float sampleScale;
    std::uint32_t srcSiz;
    std::uint32_t srcFmt;
    std::uint32_t dstSiz;
    std::uint32_t dstFmt;
    std::uint32_t tlutFormat;
    std::uint32_t ditherPattern;
    std::uint32_t ditherRandomSeed;
    // Starts at byte 40, a multiple of 8, so a two-component shader vector fits here without
    // padding. One more 32-bit field above it would move it to 44.
    std::uint32_t ditherOffset[2];
    std::uint32_t usesHDR;
};

struct FbChangesDrawCommonCB {
    std::uint32_t Resolution[2];
};

struct TextureCB {
    std::uint32_t TextureSize[2];
    float TexelSize[2];
};

struct HistogramAverageCB {
    std::uint32_t pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
};

struct HistogramSetCB {
    float luminanceValue;
};

struct LuminanceHistogramCB {
    std::uint32_t inputWidth;
    std::uint32_t inputHeight;
    float minLuminance;
    // Holds the reciprocal of the range, while HistogramAverageCB carries the range itself: a
    // range of 10 would be 0.1 here.
    float oneOverLuminanceRange;
};

struct RSPModifyCB {
    std::uint32_t modifyCount;
};

struct RSPProcessCB {
    std::uint32_t vertexStart;
    std::uint32_t vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};

struct RSPSmoothNormalCB {
    std::uint32_t indexStart;
    std::uint32_t indexCount;
};

// Matches RSPProcessCB field for field, yet belongs to a different pass; keep each in step with
// its own shader.
struct RSPWorldCB {
    std::uint32_t vertexStart;
    std::uint32_t vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};

struct RSPVertexTestZCB {
    float resolutionScale[2];
    std::uint32_t vertexIndex;
    // Reading and writing have separate start positions, while a single indexCount covers both.
    std::uint32_t srcIndexStart;
    std::uint32_t dstIndexStart;
    std::uint32_t indexCount;
};

struct RenderTargetCopyCB {
    std::uint32_t usesHDR;
};

struct TextureCopyCB {
    float uvScroll[2];
    float uvScale[2];
};

struct TextureDecodeCB {
    std::uint32_t Resolution[2];
    std::uint32_t fmt;
    std::uint32_t siz;
    std::uint32_t address;
    std::uint32_t stride;
    std::uint32_t tlut;
    std::uint32_t palette;
};

struct VideoInterfaceCB {
    float videoResolution[2];
    float textureResolution[2];
    float gamma;
};

// The parameter block of post-processing and buffer visualisation (std140 in the shaders; every
// field falls on its natural offset, so the packed record matches).
struct RaytracingParams {
    // Six matrices of 64 bytes each fill bytes 0 to 383.
    float view[16];
    float viewI[16];
    float projection[16];
    float projectionI[16];
    float viewProj[16];
    float prevViewProj[16];
    // Nine four-component vectors follow, at bytes 384 to 527. Each starts on a multiple of 16, as
    // std140 requires; three-component values would have to keep the fourth float.
    float cameraU[4];
    float cameraV[4];
    float cameraW[4];
    float viewport[4];
    float resolution[4];
    float ambientBaseColor[4];
    float ambientNoGIColor[4];
    float eyeLightDiffuseColor[4];
    float eyeLightSpecularColor[4];
    // Falls at byte 528, a multiple of 8, as a two-component vector needs.
    float pixelJitter[2];
    // From byte 536 on there are only 4-byte scalars, nineteen of them, which gives 536 + 76 =
    // 612. A vector added among them would need its alignment checked again.
    float fovRadians;
    float nearDist;
    float farDist;
    float giDiffuseStrength;
    float giBackgroundStrength;
    float motionBlurStrength;
    float tonemapExposure;
    float tonemapWhite;
    float tonemapBlack;
    std::uint32_t diSamples;
    std::uint32_t giSamples;
    std::uint32_t diReproject;
    std::uint32_t giReproject;
    std::uint32_t binaryLockMask;
    std::uint32_t maxLights;
    std::uint32_t motionBlurSamples;
    std::uint32_t lightsCount;
    std::uint32_t interleavedRastersCount;
    std::int32_t visualizationMode;
};

// These checks catch added, removed or resized fields, for example FbCommonCB with nine 4-byte
// fields giving 36. Swapping two fields of equal size keeps the total, so the order has to be
// compared with the shader by hand.
static_assert(sizeof(BicubicCB) == 16);
static_assert(sizeof(BoxFilterCB) == 24);
static_assert(sizeof(FbCommonCB) == 36);
static_assert(sizeof(FbReinterpretCB) == 52);
static_assert(sizeof(FbChangesDrawCommonCB) == 8);
static_assert(sizeof(TextureCB) == 16);
static_assert(sizeof(HistogramAverageCB) == 20);
static_assert(sizeof(HistogramSetCB) == 4);
static_assert(sizeof(LuminanceHistogramCB) == 16);
static_assert(sizeof(RSPModifyCB) == 4);
static_assert(sizeof(RSPProcessCB) == 16);
static_assert(sizeof(RSPSmoothNormalCB) == 8);
static_assert(sizeof(RSPWorldCB) == 16);
static_assert(sizeof(RSPVertexTestZCB) == 24);
static_assert(sizeof(RenderTargetCopyCB) == 4);
static_assert(sizeof(TextureCopyCB) == 16);
static_assert(sizeof(TextureDecodeCB) == 32);
static_assert(sizeof(VideoInterfaceCB) == 20);
static_assert(sizeof(RaytracingParams) == 612);

} // namespace Lumara
