// Conversions between the console's packed colours and depths and four floats, used where the
// renderer shows or writes back framebuffer contents, and the unit-scale test of texture rectangles.
#pragma once

#include "lumara/frame/draw_call.h"
#include "lumara/frame/draw_data_records.h"

#include <cstdint>

namespace Lumara {

// R in bits 24-31 down to A in bits 0-7, each / 255.
Float4 rgba32ToFloat4(uint32_t rgba);
// Each component clamped to 0..1 and scaled to 0..255, rounded to nearest with an exact half rounded
// down (127.5 gives 127), as the framebuffer shaders round.
uint32_t float4ToRGBA32(const Float4& color);
// 5-5-5-1: each 5-bit channel widened to 8 bits ((x << 3) | (x >> 2)) / 255, alpha from bit 0.
Float4 rgba16ToFloat4(uint16_t rgba);
// The rasteriser's 16-bit depth (3-bit exponent, 11-bit mantissa) decompressed to 18 bits, / 262143.
float depth16ToFloat(uint16_t depth);

namespace TexRect {
// Whether a texture rectangle steps exactly one texel per pixel (s5.10 +1.0 or -1.0) on both axes.
bool isUnitScale(const DrawCall& drawCall);
} // namespace TexRect

} // namespace Lumara
