/*
 * Converts colours and depths between packed integers and floats and tests texture-rectangle
 * steps, with no state kept between calls. Unpacking only masks and scales, while packing clamps
 * first so that an out-of-range float cannot spill into a neighbouring channel.
 */
#include "lumara/frame/color_packing.h"

#include <algorithm>
#include <cmath>

namespace Lumara {

namespace {

float channel8(uint32_t value) {
    return static_cast<float>(value & 0xFF) / 255.0f;
}

uint32_t packChannel(float c) {
    const float v = std::clamp(c * 255.0f, 0.0f, 255.0f);
    const float whole = std::trunc(v);
    // Just under 2: a fraction of exactly one half stays below 1 and truncates away.
    const float up = std::trunc((v - whole) * 1.9999998807907104f);
    return static_cast<uint32_t>(whole + up);
}

float channel5(uint32_t x) {
    return static_cast<float>((x << 3) | (x >> 2)) / 255.0f;
}

bool isUnitStep(uint16_t step) {
    return step == 0x0400 || step == 0xFC00;
}

} // namespace

Float4 rgba32ToFloat4(uint32_t rgba) {
    return {channel8(rgba >> 24), channel8(rgba >> 16), channel8(rgba >> 8), channel8(rgba)};
}

uint32_t float4ToRGBA32(const Float4& color) {
    return packChannel(color.x) << 24 | packChannel(color.y) << 16 | packChannel(color.z) << 8 |
           packChannel(color.w);
}

Float4 rgba16ToFloat4(uint16_t rgba) {
    return {channel5((rgba >> 11) & 0x1F), channel5((rgba >> 6) & 0x1F), channel5((rgba >> 1) & 0x1F),
            (rgba & 1) ? 1.0f : 0.0f};
}

float depth16ToFloat(uint16_t depth) {
    const uint32_t exponent = depth >> 13;
    const uint32_t mantissa = (depth >> 2) & 0x7FF;
    // Shift and base put the eight exponent ranges end to end: exponent 0 reaches at most 2047 <<
    // 6 = 131008, exponent 1 starts at 131072, and exponent 7 ends at 260096 + 2047 = 262143,
    // which gives 1.0.
    const uint32_t shift = exponent < 6 ? 6 - exponent : 0;
    const uint32_t z = (mantissa << shift) + 0x40000 - (0x40000 >> exponent);
    return static_cast<float>(z / 262143.0);
}

namespace TexRect {
// The casts let a step of -1.0, held as -1024, compare equal to 0xFC00.
bool isUnitScale(const DrawCall& drawCall) {
    return isUnitStep(static_cast<uint16_t>(drawCall.dsdx)) &&
           isUnitStep(static_cast<uint16_t>(drawCall.dtdy));
}
} // namespace TexRect

} // namespace Lumara
