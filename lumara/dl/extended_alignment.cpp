/*
 * Computes the edges of an aligned scissor in 64-bit arithmetic, so that offsets and origins near
 * the 32-bit limits saturate instead of wrapping, and sizes raw commands from their opcodes.
 */
#include "lumara/dl/extended_alignment.h"

#include <algorithm>

namespace Lumara {

namespace {

int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Not std::clamp, whose behaviour is undefined when lower exceeds upper; bounds taken from a
// command can cross.
int32_t clampEdge(int64_t v, int32_t lower, int32_t upper) {
    return clampToInt32(std::min<int64_t>(std::max<int64_t>(v, lower), upper));
}

} // namespace

int32_t applyOrigin(int64_t x, uint16_t origin, uint16_t colorImageWidth) {
    if (origin >= ExtendedAlignment::noOrigin) {
        return clampToInt32(x);
    }
    // Width times origin/1024 pixels, times 4 for quarter pixels, leaves a shift by 8: width 320
    // and origin 512 add 640, which is 160 pixels.
    return clampToInt32(x + ((int64_t{colorImageWidth} * origin) >> 8));
}

FixedRect alignedScissor(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment& a,
                         uint16_t colorImageWidth) {
    const int32_t left = applyOrigin(int64_t{ulx} + a.leftOffset, a.leftOrigin, colorImageWidth);
    const int32_t right = applyOrigin(int64_t{lrx} + a.rightOffset, a.rightOrigin, colorImageWidth);
    return FixedRect(clampEdge(left, a.leftBound, a.rightBound),
                     clampEdge(int64_t{uly} + a.topOffset, a.topBound, a.bottomBound),
                     clampEdge(right, a.leftBound, a.rightBound),
                     clampEdge(int64_t{lry} + a.bottomOffset, a.topBound, a.bottomBound));
}

uint8_t rdpCommandLength(uint8_t opcode) {
    if (opcode == 0x24 || opcode == 0x25) {
        return 2;
    }
    if (opcode >= 0x08 && opcode <= 0x0F) {
        // Four words of edges, then 2 for depth (bit 0), 8 for texture (bit 1) and 8 for shade
        // (bit 2): 0x08 takes 4 words, 0x0F takes 22.
        return static_cast<uint8_t>(4 + ((opcode & 1) ? 2 : 0) + ((opcode & 2) ? 8 : 0) +
                                    ((opcode & 4) ? 8 : 0));
    }
    return 1;
}

} // namespace Lumara
