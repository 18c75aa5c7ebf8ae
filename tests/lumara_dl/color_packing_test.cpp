// Packed colours and depths against hand-computed values, the unit-scale test and the attribute names.
#include "lumara/frame/color_packing.h"
#include "lumara/dl/draw_attribute_names.h"

#include <gtest/gtest.h>

namespace color_packing_test {

using Lumara::Float4;

// Each channel is scaled by 255 and the first one lands in the top byte. 254.5 packs to 0xFE but
// 254.6 to 0xFF, and 0.25 gives 63.75, so 0x40; -0.5 and 2.0 clamp to 0x00 and 0xFF.
TEST(ColorPacking, Float4ToRGBA32RoundsHalfDownAndClamps) {
    const struct {
        Float4 color;
        uint32_t packed;
    } cases[] = {
        {{1.0f, 0.0f, 0.5f, 1.0f}, 0xFF007FFFu}, // 127.5 rounds down
        {{254.5f / 255, 254.6f / 255, 0.0f, 0.0f}, 0xFEFF0000u},
        {{-0.5f, 2.0f, 1.0f / 255, 0.25f}, 0x00FF0140u},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lumara::float4ToRGBA32(c.color), c.packed) << std::hex << c.packed;
    }
    // Unpacking and repacking must give back the same word, so the rounding may not shift a byte
    // that came from a whole step of 1/255.
    for (uint32_t v : {0u, 0x12345678u, 0xFF007FFFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(Lumara::float4ToRGBA32(Lumara::rgba32ToFloat4(v)), v) << std::hex << v;
    }
}

TEST(ColorPacking, Rgba16AndDepth16) {
    // Five bits each for x, y and z, then one for w. A 5-bit channel is widened to 8 bits before
    // the division by 255: 1 becomes 8, and 31 becomes 255 rather than 248, so full intensity is
    // exactly 1.
    const struct {
        uint16_t packed;
        Float4 color;
    } colors[] = {
        {0xFFFF, {1, 1, 1, 1}},
        {0xF800, {1, 0, 0, 0}},
        {0x0001, {0, 0, 0, 1}},
        {0x0842, {8.0f / 255, 8.0f / 255, 8.0f / 255, 0}},
    };
    for (const auto& c : colors) {
        const Float4 got = Lumara::rgba16ToFloat4(c.packed);
        EXPECT_FLOAT_EQ(got.x, c.color.x) << std::hex << c.packed;
        EXPECT_FLOAT_EQ(got.y, c.color.y) << std::hex << c.packed;
        EXPECT_FLOAT_EQ(got.z, c.color.z) << std::hex << c.packed;
        EXPECT_FLOAT_EQ(got.w, c.color.w) << std::hex << c.packed;
    }
    // The top three bits are an exponent e, the next eleven a mantissa m. The 18-bit depth is m
    // shifted left by 6 - e (by 0 from e 6 up) plus 0x40000 - (0x40000 >> e). For 0xC004, e is 6
    // and m is 1, giving 0x3F001.
    const struct {
        uint16_t depth;
        uint32_t z18;
    } depths[] = {
        {0x0000, 0},
        {0xFFFC, 0x3FFFF},           // e 7: no shift, offset 0x3F800
        {0x0004, 1 << 6},            // e 0: mantissa shifted by 6
        {0x2000, 0x40000 - 0x20000}, // e 1, m 0
        {0xC004, (1 << 0) + 0x40000 - (0x40000 >> 6)},
    };
    for (const auto& d : depths) {
        // 262143 is 0x3FFFF, the largest 18-bit depth, so 0xFFFC maps to exactly 1.
        EXPECT_FLOAT_EQ(Lumara::depth16ToFloat(d.depth), static_cast<float>(d.z18 / 262143.0))
            << std::hex << d.depth;
    }
}

// The steps have ten fraction bits, so 1024 is one texel per pixel; a negative step, which mirrors
// the image, still counts as unit scale.
TEST(ColorPacking, UnitScaleIsPlusOrMinusOneOnBothAxes) {
    const struct {
        int16_t dsdx, dtdy;
        bool unit;
    } cases[] = {
        {1024, 1024, true}, {-1024, 1024, true}, {1024, -1024, true}, {2048, 1024, false}, {1024, 0, false},
    };
    for (const auto& c : cases) {
        Lumara::DrawCall call;
        call.dsdx = c.dsdx;
        call.dtdy = c.dtdy;
        EXPECT_EQ(Lumara::TexRect::isUnitScale(call), c.unit) << c.dsdx << " " << c.dtdy;
    }
}

TEST(DrawAttributeNames, NamedNumbersAndUnknownOnes) {
    const struct {
        uint32_t number;
        const char* name;
    } cases[] = {
        {0, "Zero"},     {2, "Tris"},      {3, "Unknown"},       {5, "Scissor"},     {7, "Combine"},
        {8, "Texture"},  {9, "OtherMode"}, {11, "GeometryMode"}, {16, "BlendColor"}, {18, "Lights"},
        {21, "Unknown"}, {26, "Extended"}, {27, "Unknown"},      {31, "Unknown"},    {1000, "Unknown"},
    };
    // Gaps in the numbering and numbers far past the end, such as 1000, both give "Unknown".
    for (const auto& c : cases) {
        EXPECT_EQ(Lumara::drawAttributeName(c.number), c.name) << c.number;
    }
    Lumara::DrawAttributes set;
    set.set(Lumara::DrawAttribute::ExtendedFlags);
    set.set(Lumara::DrawAttribute::Zero);
    // An attribute's number is its bit position: bit 27 for ExtendedFlags, which has no name in
    // the table above, and bit 0 for Zero.
    EXPECT_EQ(set.value, 0x08000001u);
}

} // namespace color_packing_test
