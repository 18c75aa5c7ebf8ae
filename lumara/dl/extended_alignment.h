// The renderer's wide-screen alignment of rectangles and scissors: each horizontal edge may be anchored
// to a fraction of the colour image's width, moved by an offset, and (scissors) clamped to bounds.
#pragma once

#include "lumara/frame/fixed_rect.h"

#include <cstdint>

namespace Lumara {

struct ExtendedAlignment {
    // Origins at or above this anchor nothing.
    static constexpr uint16_t noOrigin = 2048;

    uint16_t leftOrigin = noOrigin; // in 1/1024 of the colour image's width
    uint16_t rightOrigin = noOrigin;
    int32_t leftOffset = 0; // quarter pixels, added to the edges
    int32_t topOffset = 0;
    int32_t rightOffset = 0;
    int32_t bottomOffset = 0;
    int32_t leftBound = INT32_MIN; // clamp range of the scissor's edges
    int32_t topBound = INT32_MIN;
    int32_t rightBound = INT32_MAX;
    int32_t bottomBound = INT32_MAX;

    bool operator==(const ExtendedAlignment&) const = default;
};

// x (quarter pixels) moved by origin/1024 of the colour image's width in pixels; held at the ends of
// the 32-bit range.
int32_t applyOrigin(int64_t x, uint16_t origin, uint16_t colorImageWidth);

// The scissor a scissor command sets under an alignment: offsets, then the horizontal origins, then
// each edge clamped to its bounds (the lower bound first, so the upper one wins). Vertical edges get no
// origin.
FixedRect alignedScissor(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                         const ExtendedAlignment& alignment, uint16_t colorImageWidth);

// Length in 64-bit words of a raw rasteriser command: the edge-coefficient triangles 0x08-0x0F carry
// shade, texture and depth blocks by their low bits, the texture rectangles 0x24 and 0x25 two words.
uint8_t rdpCommandLength(uint8_t opcode);

} // namespace Lumara
