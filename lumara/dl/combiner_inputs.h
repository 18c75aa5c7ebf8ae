// The colour combiner's selectors decoded into the renderer's input codes, and whether a combiner reads
// texel 0 or texel 1: what decides how many tiles a draw call samples.
#pragma once

#include <cstdint>

namespace Lumara {

// RGB input codes.
namespace CombinerRGB {
enum : uint8_t {
    Combined = 0,
    Texel0 = 1,
    Texel1 = 2,
    Primitive = 3,
    Shade = 4,
    Environment = 5,
    Center = 6,
    Scale = 7,
    CombinedAlpha = 8,
    Texel0Alpha = 9,
    Texel1Alpha = 10,
    PrimitiveAlpha = 11,
    ShadeAlpha = 12,
    EnvironmentAlpha = 13,
    LODFraction = 14,
    PrimitiveLODFraction = 15,
    Noise = 16,
    K4 = 17,
    K5 = 18,
    One = 19,
    Zero = 20,
};
} // namespace CombinerRGB

// Alpha input codes.
namespace CombinerAlpha {
enum : uint8_t {
    Combined = 0,
    Texel0 = 1,
    Texel1 = 2,
    Primitive = 3,
    Shade = 4,
    Environment = 5,
    LODFraction = 6,
    PrimitiveLODFraction = 7,
    One = 8,
    Zero = 9,
};
} // namespace CombinerAlpha

// combine: the combine command's first word in the low 32 bits, its second in the high 32 bits.
// input: 0 a, 1 b, 2 c, 3 d (any other number gives Zero); cycle 0 or 1.
uint8_t combinerRGBInput(uint64_t combine, uint32_t input, uint32_t cycle);
uint8_t combinerAlphaInput(uint64_t combine, uint32_t input, uint32_t cycle);
// The raw selector fields those decode (0 beyond input 3 or cycle 1), as the debugger shows them.
uint32_t combinerRGBField(uint64_t combine, uint32_t input, uint32_t cycle);
uint32_t combinerAlphaField(uint64_t combine, uint32_t input, uint32_t cycle);

// Whether the combiner reads texel (0 or 1) under the other mode's high word (cycle type in bits
// 20-21). oneCycleAsTwo tests a one-cycle combiner as the second cycle of two, so that naming TEXEL1
// counts as texel 1 rather than texel 0.
bool combinerUsesTexel(uint64_t combine, uint32_t otherModeHigh, uint32_t texel, bool oneCycleAsTwo);

// Tiles a draw call samples: its texture levels with texture LOD on (bit 16 of the high word), else
// 0, 1 or 2 by the texels the combiner reads.
uint32_t combinerTileCount(uint64_t combine, uint32_t otherModeHigh, uint32_t textureLevels);

} // namespace Lumara
