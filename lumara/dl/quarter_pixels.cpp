/*
 * Converts floats to integers held within int32_t and grows a quarter-pixel box from them, whose
 * edges only move outward, so corners may come in any order.
 */
#include "lumara/dl/quarter_pixels.h"

#include <algorithm>
#include <cmath>

namespace Lumara {

namespace {

// The largest float below 2^31 and the smallest at or above -2^31.
constexpr float intHigh = 2147483520.0f;
constexpr float intLow = -2147483648.0f;

} // namespace

int32_t saturatingInt(float v) {
    // std::clamp lets a NaN through, and casting one is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), intLow, intHigh));
}

int32_t saturatingRound(float v) {
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(std::round(v), intLow, intHigh));
}

void QuarterPixelBounds::add(float x, float y) {
    // An x of 10.3 gives ulx 41 but lrx 44, a whole pixel.
    rect.ulx = std::min(rect.ulx, saturatingInt(4.0f * x));
    rect.uly = std::min(rect.uly, saturatingInt(4.0f * y));
    rect.lrx = std::max(rect.lrx, saturatingInt(4.0f * std::ceil(x)));
    rect.lry = std::max(rect.lry, saturatingInt(4.0f * std::ceil(y)));
}

} // namespace Lumara
