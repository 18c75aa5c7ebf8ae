// Wide-screen origins, the aligned scissor's clamps and the raw command lengths.
#include "lumara/dl/extended_alignment.h"

#include <gtest/gtest.h>

namespace extended_alignment_test {

using Lumara::ExtendedAlignment;
using Lumara::FixedRect;

TEST(ExtendedAlignment, OriginsMoveEdgesByAFractionOfTheWidth) {
    const struct {
        int64_t x;
        uint16_t origin;
        uint16_t width;
        int32_t moved;
    } cases[] = {
        {0, 1024, 320, 1280},       // the full width in quarter pixels
        {100, 512, 320, 100 + 640}, // half the width
        {100, 2048, 320, 100},      // no origin
        {100, 4000, 320, 100},
        {INT32_MAX, 1024, 0xFFFF, INT32_MAX}, // held at the end of the range
        {int64_t{INT32_MIN} - 5, 0, 320, INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lumara::applyOrigin(c.x, c.origin, c.width), c.moved) << c.x << " " << c.origin;
    }
}

TEST(ExtendedAlignment, AlignedScissor) {
    const ExtendedAlignment none;
    EXPECT_EQ(Lumara::alignedScissor(0, 0, 1280, 960, none, 320), FixedRect(0, 0, 1280, 960));

    ExtendedAlignment left;
    left.leftOrigin = 1024;
    left.rightBound = 1500;
    EXPECT_EQ(Lumara::alignedScissor(8, 4, 1000, 960, left, 320), FixedRect(1288, 4, 1000, 960));
    left.leftOffset = 400;
    EXPECT_EQ(Lumara::alignedScissor(8, 4, 1000, 960, left, 320).ulx, 1500) << "clamped to the right bound";

    ExtendedAlignment crossed; // bounds that cross: the upper bound wins
    crossed.leftBound = 100;
    crossed.rightBound = 50;
    crossed.topOffset = -10;
    crossed.topBound = 0;
    EXPECT_EQ(Lumara::alignedScissor(0, 4, 2000, 960, crossed, 320), FixedRect(50, 0, 50, 960));

    ExtendedAlignment far; // offsets that would overflow 32 bits are held at the range's ends
    far.rightOffset = INT32_MAX;
    far.bottomOffset = INT32_MIN;
    EXPECT_EQ(Lumara::alignedScissor(0, 0, 1280, 960, far, 320), FixedRect(0, 0, INT32_MAX, INT32_MIN + 960));
}

TEST(ExtendedAlignment, RawCommandLengths) {
    const struct {
        uint8_t opcode;
        uint8_t words;
    } cases[] = {{0x00, 1}, {0x08, 4}, {0x09, 6}, {0x0A, 12}, {0x0C, 12}, {0x0F, 22},
                 {0x24, 2}, {0x25, 2}, {0x26, 1}, {0x3F, 1},  {0xFF, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Lumara::rdpCommandLength(c.opcode), c.words) << std::hex << int(c.opcode);
    }
}

} // namespace extended_alignment_test
