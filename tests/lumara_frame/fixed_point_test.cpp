// Quarter-pixel rectangles and the console's 16.16 matrices.
#include "lumara/frame/fixed_matrix.h"
#include "lumara/frame/fixed_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace fixed_point_test {

using Lumara::FixedRect;

// Pins down the arithmetic of rectangles stored in quarter pixels and of matrices stored as
// separate integer and fraction halves. The rectangle tests cover the inverted empty value,
// merging, intersection, containment, rounding to pixels and scaling. The matrix tests build a
// block in guest layout, convert it to floats, then patch one half of an element at a time. Inputs
// at the ends of the integer range, infinity and NaN check that nothing overflows.
TEST(FixedRect, EmptyValueIsNeutralUnderMerge) {
    const FixedRect empty;
    // The extremes are inverted so that the first merge takes over the other rectangle:
    // min(INT32_MAX, 8) is 8 and max(INT32_MIN, 100) is 100.
    EXPECT_EQ(empty, FixedRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN));
    EXPECT_EQ(FixedRect::makeEmpty(), empty);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.isNull());

    FixedRect merged;
    merged.merge(FixedRect(8, 4, 100, 60));
    EXPECT_EQ(merged, FixedRect(8, 4, 100, 60));
    merged.merge(FixedRect(0, 20, 40, 200));
    // Each edge is chosen on its own: min(8, 0), min(4, 20), max(100, 40), max(60, 200).
    EXPECT_EQ(merged, FixedRect(0, 4, 100, 200));
    merged.reset();
    EXPECT_EQ(merged, empty);
}

// Empty needs an inverted edge, while null also takes in a side of length zero, so an empty
// rectangle is null but a null one need not be empty.
TEST(FixedRect, EmptinessAndNullness) {
    struct Case {
        FixedRect rect;
        bool empty;
        bool null;
    };
    const Case cases[] = {
        {FixedRect(0, 0, 0, 0), false, true},       // a point: zero width is not empty
        {FixedRect(0, 0, 4, 0), false, true},       // zero height
        {FixedRect(0, 0, 4, 4), false, false},      // one pixel
        {FixedRect(5, 0, 4, 4), true, true},        // right left of left
        {FixedRect(0, 5, 4, 4), true, true},        // bottom above top
        {FixedRect(0, 0, 1280, 960), false, false}, // 320 × 240 pixels
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.isEmpty(), c.empty) << c.rect.ulx << "," << c.rect.uly << "," << c.rect.lrx;
        EXPECT_EQ(c.rect.isNull(), c.null) << c.rect.ulx << "," << c.rect.uly << "," << c.rect.lrx;
    }
}

TEST(FixedRect, IntersectionContainment) {
    const FixedRect a(0, 0, 100, 100);
    // The larger upper left and the smaller lower right win: max(0, 50), max(0, 20), min(100,
    // 300), min(100, 80).
    EXPECT_EQ(a.intersection(FixedRect(50, 20, 300, 80)), FixedRect(50, 20, 100, 80));
    const FixedRect apart = a.intersection(FixedRect(200, 200, 300, 300));
    // Rectangles that do not touch give inverted edges, left 200 against right 100, and these are
    // what isEmpty() recognises.
    EXPECT_EQ(apart, FixedRect(200, 200, 100, 100));
    EXPECT_TRUE(apart.isEmpty());
    // The value that is neutral under merge absorbs under intersection, whichever side it stands
    // on.
    EXPECT_EQ(a.intersection(FixedRect()), FixedRect());
    EXPECT_EQ(FixedRect().intersection(a), FixedRect());

    // All four edges count as inside, including the right and bottom ones at 100.
    for (const auto& [x, y] : {std::pair{0, 0}, {100, 0}, {0, 100}, {100, 100}, {50, 50}}) {
        EXPECT_TRUE(a.contains(x, y)) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{-1, 0}, {101, 0}, {0, 101}, {0, -1}}) {
        EXPECT_FALSE(a.contains(x, y)) << x << "," << y;
    }
    EXPECT_FALSE(FixedRect().contains(0, 0));
    // No coordinate is both at least 5 and at most 4, so an inverted rectangle contains no point.
    EXPECT_FALSE(FixedRect(5, 5, 4, 4).contains(4, 4));

    EXPECT_TRUE(a.fullyContains(FixedRect(0, 0, 100, 100)));
    EXPECT_TRUE(a.fullyContains(FixedRect(10, 10, 20, 20)));
    EXPECT_FALSE(a.fullyContains(FixedRect(10, 10, 101, 20)));
    // No emptiness test: the empty rectangle's inverted edges pass, and nothing fits into it.
    EXPECT_TRUE(a.fullyContains(FixedRect()));
    EXPECT_FALSE(FixedRect().fullyContains(a));
}

// Argument 0 rounds an edge down, q >> 2, and 1 rounds it up, (q + 3) >> 2. For -5 quarters that
// gives -2 and -1, so negative values round towards minus infinity and plus infinity, not towards
// zero.
TEST(FixedRect, PixelEdgesRoundDownOrUp) {
    struct Case {
        int32_t quarters;
        int32_t floor;
        int32_t ceil;
    };
    const Case cases[] = {{-1, -1, 0},  {5, 1, 2},    {0, 0, 0}, {4, 1, 1},
                          {-4, -1, -1}, {-5, -2, -1}, {7, 1, 2}};
    for (const Case& c : cases) {
        const FixedRect rect(c.quarters, c.quarters, c.quarters, c.quarters);
        EXPECT_EQ(rect.left(0), c.floor) << c.quarters;
        EXPECT_EQ(rect.left(1), c.ceil) << c.quarters;
        EXPECT_EQ(rect.top(0), c.floor) << c.quarters;
        EXPECT_EQ(rect.right(1), c.ceil) << c.quarters;
        EXPECT_EQ(rect.bottom(0), c.floor) << c.quarters;
    }
    const FixedRect rect(2, 6, 1281, 958);
    // The first argument rounds the near edge and the second the far one: 1281 quarters round up
    // to 321 and 2 round down to 0.
    EXPECT_EQ(rect.width(0, 1), 321 - 0);
    EXPECT_EQ(rect.width(1, 0), 320 - 1);
    EXPECT_EQ(rect.height(1, 1), 240 - 2);
    // The ends of the range round without overflow.
    EXPECT_EQ(FixedRect().left(1), int32_t((int64_t(INT32_MAX) + 3) >> 2));
    // Adding 3 to INT32_MIN moves towards zero and fits in 32 bits, unlike the sum for INT32_MAX,
    // which needs 64.
    EXPECT_EQ(FixedRect().right(1), (INT32_MIN + 3) >> 2);
}

TEST(FixedRect, ScaledCoversTheScaledAreaInWholePixels) {
    // 1.25 to 2.25 pixels: floor(1 × 2) = 2, ceil(3 × 2) = 6.
    EXPECT_EQ(FixedRect(5, 5, 9, 9).scaled(2.0f, 2.0f), FixedRect(8, 8, 24, 24));
    EXPECT_EQ(FixedRect(0, 0, 1280, 960).scaled(1.5f, 2.0f), FixedRect(0, 0, 1920, 1920));
    // Pixels 1 to 3 at half size span 0.5 to 1.5, which widens to 0 to 2, or 8 quarters.
    EXPECT_EQ(FixedRect(4, 4, 12, 12).scaled(0.5f, 0.5f), FixedRect(0, 0, 8, 8));
    // Beyond the 32-bit range the edges are held at its ends.
    const FixedRect huge = FixedRect(-(1 << 30), 0, 1 << 30, 4).scaled(8.0f, 1.0f);
    // 2^30 quarters times 8 is 2^33, far outside what an int32_t holds.
    EXPECT_EQ(huge.ulx, INT32_MIN);
    EXPECT_EQ(huge.lrx, INT32_MAX);
}

// A console matrix as guest memory holds it: logical halfword i of a block at index i XOR 1.
struct ConsoleMatrix {
    // The first 32 bytes hold the sixteen integer halves, the last 32 the fraction halves in the
    // same order.
    uint8_t bytes[64] = {};

    void set(uint32_t row, uint32_t column, int32_t fixed) {
        // XOR 1 swaps the neighbours in each pair: element 0 goes to index 1 and element 5 to
        // index 4.
        const uint32_t index = (row * 4 + column) ^ 1;
        const auto integerHalf = uint16_t(uint32_t(fixed) >> 16);
        const auto fractionHalf = uint16_t(uint32_t(fixed) & 0xFFFF);
        std::memcpy(bytes + index * 2, &integerHalf, 2);
        std::memcpy(bytes + 32 + index * 2, &fractionHalf, 2);
    }
};

TEST(FixedMatrix, ConvertsHalvesInWordSwappedOrder) {
    // The fraction always adds upwards, even to a negative integer half: -2 + 0x8000 / 65536 =
    // -1.5.
    EXPECT_EQ(Lumara::fixedToFloat(-2, 0x8000), -1.5f);
    EXPECT_EQ(Lumara::fixedToFloat(1, 0), 1.0f);
    EXPECT_EQ(Lumara::fixedToFloat(0, 1), 1.0f / 65536.0f);
    EXPECT_EQ(Lumara::fixedToFloat(-32768, 0), -32768.0f);

    ConsoleMatrix matrix;
    // The values run from -6 to 16.5 in steps that floats hold exactly, so the comparisons below
    // can ask for equality.
    for (uint32_t i = 0; i < 16; ++i) matrix.set(i / 4, i % 4, int32_t(i) * 0x18000 - 0x60000); // i × 1.5 − 6
    float out[16];
    Lumara::fixedMatrixToFloat(matrix.bytes, out);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i], float(i) * 1.5f - 6.0f) << i;
        EXPECT_EQ(Lumara::fixedMatrixElement(matrix.bytes, i / 4, i % 4), out[i]) << i;
    }
    // Column 0 of row 0 lies in the second halfword of each block.
    uint16_t integerHalf;
    std::memcpy(&integerHalf, matrix.bytes + 2, 2);
    EXPECT_EQ(int16_t(integerHalf), -6);
}

TEST(FixedMatrix, PatchesOneHalfAndKeepsTheOther) {
    float matrix[16] = {};
    matrix[6] = -1.5f; // row 1, column 2: integer half -2, fraction 0x8000
    EXPECT_EQ(Lumara::setMatrixInteger(matrix, 1, 2, 3), 3.5f);
    EXPECT_EQ(matrix[6], 3.5f);
    EXPECT_EQ(Lumara::setMatrixFraction(matrix, 1, 2, 0x4000), 3.25f);
    // The new half is read as signed, so 0xFFFF is -1, and the fraction 0.25 from the previous
    // patch stays.
    EXPECT_EQ(Lumara::setMatrixInteger(matrix, 1, 2, 0xFFFF), -1.0f + 0.25f);
    matrix[0] = -1.5f;
    // -1.5 is stored as -2 + 0.5, so clearing the fraction gives -2 and not -1.
    EXPECT_EQ(Lumara::setMatrixFraction(matrix, 0, 0, 0), -2.0f);

    // Elements no console matrix holds still patch without overflow.
    matrix[15] = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isfinite(Lumara::setMatrixInteger(matrix, 3, 3, 1)));
    matrix[15] = std::nanf("");
    // NaN contributes an integer half of 0, leaving just the new fraction.
    EXPECT_EQ(Lumara::setMatrixFraction(matrix, 3, 3, 0x8000), 0.5f);
    matrix[14] = 1e12f;
    // A value too large for 16.16 contributes no fraction here, so the result is exactly the new
    // integer half.
    EXPECT_EQ(Lumara::setMatrixInteger(matrix, 3, 2, 2), 2.0f);
}

} // namespace fixed_point_test
