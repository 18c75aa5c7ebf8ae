// The fixed-size records of a workload's draw-data arrays that the shaders read as they are: the
// per-draw rasteriser parameters, the tiles, the geometry processor's viewports, fog, lights and
// look-at vectors. Sizes are those of the GPU's structured buffers.
#pragma once

#include <cstdint>

namespace Lumara {

// Four floats: clip- and screen-space vertex positions.
struct Float4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

static_assert(sizeof(Float4) == 16);

// The rasteriser constants of one draw call ("instanceRDPParams"), in draw-call order.
struct RDPParams {
    float primColor[4];
    float primLOD[2]; // fraction and minimum
    float primDepth[2];
    float envColor[4];
    float fogColor[4];
    float blendColor[4];
    float keyCenter[3];
    float keyScale[3];
    int32_t convertK[6];
};

static_assert(sizeof(RDPParams) == 128);

// One tile descriptor as the shaders read it ("RDPTiles").
struct RDPTile {
    uint32_t fmt;
    uint32_t siz;
    uint32_t stride;  // bytes per TMEM line
    uint32_t address; // TMEM byte address
    uint32_t palette;
    uint32_t maskWidth;  // 1 << masks, 0 without a mask
    uint32_t maskHeight; // 1 << maskt, 0 without a mask
    float shiftScaleS;
    float shiftScaleT;
    float uls; // 10.2 units
    float ult;
    float lrs;
    float lrt;
    uint32_t cms; // clamp bit added when the mask is 0
    uint32_t cmt;
    uint32_t samplerIndex;
};

static_assert(sizeof(RDPTile) == 64);

// How a draw samples its texture slot, resolved per frame ("GPUTiles").
struct GPUTile {
    float ulScale[2];
    float tcScale[2];
    uint32_t texelShift[2];
    uint32_t texelMask[2];
    uint32_t textureIndex;
    float textureDimensions[3];
    uint32_t flags;

    // A framebuffer tile copy sampled as the framebuffer holds it (not reinterpreted).
    static constexpr uint32_t plainCopyFlag = 1u << 0;
    // The image is sampled at its own resolution: tcScale of its texels per console texel, the tile's
    // origin scaled by ulScale (a replacement, or a framebuffer copy at the target's resolution).
    static constexpr uint32_t ownResolutionFlag = 1u << 1;
    // A framebuffer tile copy.
    static constexpr uint32_t tileCopyFlag = 1u << 2;
    // The tile reads the raw TMEM bytes in the TMEM array's slot textureIndex, decoded as it samples.
    static constexpr uint32_t rawTMEMFlag = 1u << 3;
    // The image carries a mip chain of textureDimensions[2] levels.
    static constexpr uint32_t mipmapsFlag = 1u << 4;
    // The filter's half-texel offset is half a console texel, not half a texel of the image.
    static constexpr uint32_t halfShiftFlag = 1u << 5;
};

static_assert(sizeof(GPUTile) == 52);

// "rspViewportVector": scale and translate.
struct Viewport {
    float scale[3];
    float translate[3];

    static Viewport identity() { return Viewport{{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}}; }
};

static_assert(sizeof(Viewport) == 24);

// "rspFogVector".
struct FogRecord {
    float multiplier;
    float offset;
};

static_assert(sizeof(FogRecord) == 8);

// "rspLightVector": one light of the geometry processor.
struct RSPLight {
    float directionOrPosition[3];
    float color[3];
    float copyColor[3];
    uint32_t attenuation[3]; // constant, linear, quadratic: the record's bytes for point lights, else 0
};

static_assert(sizeof(RSPLight) == 48);

// "rspLookAtVector": the look-at X and Y vectors.
struct LookAt {
    float x[3];
    float y[3];
};

static_assert(sizeof(LookAt) == 24);

} // namespace Lumara
