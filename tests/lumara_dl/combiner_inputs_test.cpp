// Combiner selector decoding and the texel use that decides a draw call's tile count.
#include "lumara/dl/combiner_inputs.h"

#include <gtest/gtest.h>

namespace combiner_inputs_test {

// A combine value with one raw field set: word 0 or 1, lowest bit, value.
uint64_t field(uint32_t word, uint32_t low, uint64_t value) {
    // Word 0 is the low half of the combine value. The value is not masked, so one too wide for
    // its field would spill into the next; being 64-bit, it can be shifted into word 1.
    return value << (32 * word + low);
}

// The cycle type is a two-bit number at bit 20 of the high other-mode word, so just one of the
// four applies, while lod is a separate bit that can be or-ed in.
constexpr uint32_t oneCycle = 0u << 20, twoCycle = 1u << 20, copy = 2u << 20, fill = 3u << 20, lod = 1u << 16;

TEST(CombinerInputs, SelectorsDecode) {
    using namespace Lumara;
    // Inputs 0 to 3 are a, b, c and d of (a - b) * c + d, and the same number means different
    // things in each: 6 is One in a and d, Center in b and Scale in c. Input 4 does not exist and
    // reads as Zero, whatever the fields hold.
    const struct {
        uint64_t combine;
        uint32_t input, cycle;
        uint8_t rgb;
    } rgb[] = {
        {field(0, 20, 6), 0, 0, CombinerRGB::One},    {field(0, 20, 7), 0, 0, CombinerRGB::Noise},
        {field(0, 5, 12), 0, 1, CombinerRGB::Zero},   {field(1, 28, 7), 1, 0, CombinerRGB::K4},
        {field(1, 24, 6), 1, 1, CombinerRGB::Center}, {field(0, 15, 6), 2, 0, CombinerRGB::Scale},
        {field(0, 0, 15), 2, 1, CombinerRGB::K5},     {field(0, 0, 16), 2, 1, CombinerRGB::Zero},
        {field(1, 15, 6), 3, 0, CombinerRGB::One},    {field(1, 6, 7), 3, 1, CombinerRGB::Zero},
        {field(0, 20, 1), 4, 0, CombinerRGB::Zero},
    };
    for (const auto& c : rgb) {
        EXPECT_EQ(combinerRGBInput(c.combine, c.input, c.cycle), c.rgb) << c.input << " " << c.cycle;
    }
    // Alpha c has its own meanings too: 0 selects the LOD fraction there, and 6 the primitive LOD
    // fraction where a has One.
    const struct {
        uint64_t combine;
        uint32_t input, cycle;
        uint8_t alpha;
    } alpha[] = {
        {field(0, 12, 6), 0, 0, CombinerAlpha::One},
        {field(1, 21, 7), 0, 1, CombinerAlpha::Zero},
        {field(0, 9, 0), 2, 0, CombinerAlpha::LODFraction},
        {field(1, 18, 6), 2, 1, CombinerAlpha::PrimitiveLODFraction},
        {field(1, 0, 2), 3, 1, CombinerAlpha::Texel1},
        {0, 7, 0, CombinerAlpha::Zero},
    };
    for (const auto& c : alpha) {
        EXPECT_EQ(combinerAlphaInput(c.combine, c.input, c.cycle), c.alpha) << c.input << " " << c.cycle;
    }
}

TEST(CombinerInputs, TileCountFollowsTheTexelsUsed) {
    // The count is the highest texel used plus one, not the number of texels used, so texel 1
    // alone needs 2 tiles. The one-cycle rows set second-cycle fields, which are the ones that
    // mode runs on. Copy needs a tile and fill none, whatever the combiner selects, and texture
    // LOD takes the level count even with nothing textured.
    const struct {
        const char* what;
        uint64_t combine;
        uint32_t otherModeHigh;
        uint32_t levels;
        uint32_t tiles;
    } cases[] = {
        {"nothing textured", 0, oneCycle, 0, 0},
        {"one cycle, TEXEL1 counts as texel 0", field(0, 5, 2), oneCycle, 0, 1},
        {"one cycle, texel 0 alpha in c", field(0, 0, 8), oneCycle, 0, 1},
        {"one cycle, TEXEL0 in alpha d", field(1, 0, 1), oneCycle, 0, 1},
        {"two cycles, texel 1 only", field(0, 20, 2), twoCycle, 0, 2},
        {"two cycles, TEXEL0 in the second cycle reads texel 1", field(0, 5, 1), twoCycle, 0, 2},
        {"two cycles, TEXEL1 in the second cycle reads texel 0", field(1, 6, 2), twoCycle, 0, 1},
        {"copy", 0, copy, 0, 1},
        {"fill", field(0, 20, 1), fill, 0, 0},
        {"texture LOD takes the levels", 0, oneCycle | lod, 5, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lumara::combinerTileCount(c.combine, c.otherModeHigh, c.levels), c.tiles) << c.what;
    }
    // Tested as two cycles, a one-cycle TEXEL1 reads texel 1.
    EXPECT_TRUE(Lumara::combinerUsesTexel(field(0, 5, 2), oneCycle, 1, true));
    // The last argument lifts the one-cycle rule that turns TEXEL1 into texel 0, so texel 0 is no
    // longer in use.
    EXPECT_FALSE(Lumara::combinerUsesTexel(field(0, 5, 2), oneCycle, 0, true));
}

} // namespace combiner_inputs_test
