// The combiner equations as text, with the fields placed by hand at their bits in the two words.
#include "lumara/inspector/combiner_texts.h"

#include <gtest/gtest.h>

namespace combiner_texts_test {

using Lumara::alphaCombinerText;
using Lumara::colorCombinerInputName;
using Lumara::colorCombinerText;

// The four selectors of one equation, (a - b) * c + d, as raw field values. The same number names
// a different input in each slot: 7 is C_NOISE as a, C_K4 as b and C_ZERO as d.
struct ColorFields {
    uint32_t a, b, c, d;
};

// The colour fields of one cycle placed in the first (L) and second (H) words.
void placeColor(uint32_t cycle, const ColorFields& f, uint32_t& l, uint32_t& h) {
    // The fields are ORed in without masking, so the words must start at zero and each value must
    // fit its field. For {1, 15, 4, 7} this gives l = 1 << 20 | 4 << 15 and h = 15 << 28 | 7 <<
    // 15.
    if (cycle == 0) {
        l |= f.a << 20 | f.c << 15;
        h |= f.b << 28 | f.d << 15;
    } else {
        l |= f.a << 5 | f.c;
        h |= f.b << 24 | f.d << 6;
    }
}

TEST(CombinerTextsTest, ColorEquationsOfBothCycles) {
    // The number in parentheses is the raw selector, so C_ZERO(8) and C_ZERO(15) stay
    // distinguishable although both read as zero. The c slot is five bits wide, which is why it
    // alone takes values such as 16 and 31.
    const struct {
        ColorFields fields;
        const char* text;
    } cases[] = {
        {{1, 15, 4, 7}, "(C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)"},
        {{6, 7, 6, 6}, "(C_ONE(6) - C_K4(7)) * C_KEY_SCALE(6) + C_ONE(6)"},
        {{7, 8, 15, 5}, "(C_NOISE(7) - C_ZERO(8)) * C_K5(15) + C_ENVIRONMENT(5)"},
        {{8, 6, 16, 0}, "(C_ZERO(8) - C_KEY_CENTER(6)) * C_ZERO(16) + C_COMBINED(0)"},
        {{15, 3, 31, 2}, "(C_ZERO(15) - C_PRIMITIVE(3)) * C_ZERO(31) + C_TEXEL1(2)"},
        {{0, 0, 14, 1}, "(C_COMBINED(0) - C_COMBINED(0)) * C_PRIM_LOD_FRAC(14) + C_TEXEL0(1)"},
    };
    for (const auto& c : cases) {
        for (uint32_t cycle : {0u, 1u}) {
            uint32_t l = 0, h = 0;
            placeColor(cycle, c.fields, l, h);
            // The other cycle's fields hold something else, which must not leak in.
            placeColor(1 - cycle, {3, 5, 9, 4}, l, h);
            // Passing 7 for the second cycle shows that a nonzero cycle other than 1 also selects
            // the second set of fields.
            EXPECT_EQ(colorCombinerText(l, h, cycle == 0 ? 0 : 7), c.text) << "cycle " << cycle;
        }
    }
}

TEST(CombinerTextsTest, AlphaEquationsOfBothCycles) {
    // The first cycle takes a = 1 and c = 4 from L, but b = 7 and d = 0 from H.
    const uint32_t l = 1u << 12 | 4u << 9;
    // The second cycle lies wholly in H: a at bit 21, c at 18, b at 3 and d at 0. The zero terms
    // are written out to show where their fields sit.
    const uint32_t h = 7u << 12 | 0u << 9 | 6u << 21 | 0u << 3 | 0u << 18 | 5u;
    EXPECT_EQ(alphaCombinerText(l, h, 0), "(A_TEXEL0(1) - A_ZERO(7)) * A_SHADE(4) + A_COMBINED(0)");
    EXPECT_EQ(alphaCombinerText(l, h, 1),
              "(A_ONE(6) - A_COMBINED(0)) * A_LOD_FRACTION(0) + A_ENVIRONMENT(5)");
    const uint32_t h2 = 7u << 18 | 6u << 21;
    EXPECT_EQ(alphaCombinerText(0, h2, 1), "(A_ONE(6) - A_COMBINED(0)) * A_ZERO(7) + A_COMBINED(0)");
    EXPECT_EQ(alphaCombinerText(6u << 9, 0, 0),
              "(A_COMBINED(0) - A_COMBINED(0)) * A_PRIM_LOD_FRAC(6) + A_COMBINED(0)");
}

TEST(CombinerTextsTest, InputNames) {
    EXPECT_EQ(colorCombinerInputName(0), "C_COMBINED");
    EXPECT_EQ(colorCombinerInputName(13), "C_ENV_ALPHA");
    // 20 is the last index here with a real name, and 21 falls through to the unknown name instead
    // of reading past the names.
    EXPECT_EQ(colorCombinerInputName(20), "C_ZERO");
    EXPECT_EQ(colorCombinerInputName(21), "C_UNKNOWN");
}

} // namespace combiner_texts_test
