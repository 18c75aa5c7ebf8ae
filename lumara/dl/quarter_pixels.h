// Float positions to the rasteriser's quarter-pixel integers, as drawn areas and tile bounds take
// them. Values beyond the 32-bit range are held at its ends and a value that is not a number gives 0,
// so a vertex behind the eye or a degenerate transform cannot produce an undefined conversion.
#pragma once

#include "lumara/frame/fixed_rect.h"

#include <cstdint>

namespace Lumara {

// v rounded toward zero, saturated.
int32_t saturatingInt(float v);
// v rounded to the nearest integer, halves away from zero, saturated.
int32_t saturatingRound(float v);

// The box of corners given in pixels: minimum of trunc(4 x) and trunc(4 y), maximum of 4 ceil(x)
// and 4 ceil(y). Empty until the first corner.
struct QuarterPixelBounds {
    FixedRect rect;

    void add(float x, float y);
};

} // namespace Lumara
