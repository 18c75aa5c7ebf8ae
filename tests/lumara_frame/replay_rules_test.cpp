// Texture-array growth, the depth mode of a draw, empty scissors, clears that the next one overwrites
// and a pair's constant block.
#include "lumara/frame/replay_rules.h"

#include <gtest/gtest.h>

#include <optional>

namespace replay_rules_test {

using Lumara::DepthMode;

// The expected capacities follow (count + 1) * 3 / 2 in whole numbers, the added one being the
// reserved slot. For 1000 that is 3003 / 2 = 1501, and for 0 it is 3 / 2 = 1, so even an empty
// array has room for the reserved slot.
TEST(ReplayRules, TextureArrayGrowsByHalfAndIsKeptUntilFull) {
    EXPECT_EQ(Lumara::textureArrayCapacity(1000), 1501u);
    EXPECT_EQ(Lumara::textureArrayCapacity(0), 1u);
    EXPECT_EQ(Lumara::textureArrayCapacity(1), 3u);
    EXPECT_EQ(Lumara::textureArrayCapacity(2), 4u); // 9 / 2 rounds down

    // Without an existing array growth is needed whatever the counts say, even for zero textures.
    EXPECT_TRUE(Lumara::textureArrayNeedsGrowth(false, 0, 0));
    EXPECT_FALSE(Lumara::textureArrayNeedsGrowth(true, 1501, 1000));
    EXPECT_FALSE(Lumara::textureArrayNeedsGrowth(true, 1501, 1500)); // 1,500 slots and the reserved one
    // One texture more than the line above: 1501 and the reserved slot need 1502 places, and the
    // array has 1501.
    EXPECT_TRUE(Lumara::textureArrayNeedsGrowth(true, 1501, 1501));
    // At the top of the range, adding the reserved slot in 32 bits would wrap to 0 and seem to
    // fit. The answer must still be growth.
    EXPECT_TRUE(Lumara::textureArrayNeedsGrowth(true, UINT32_MAX, UINT32_MAX));
}

TEST(ReplayRules, DepthModeOfADraw) {
    struct Case {
        const char* what;
        uint32_t otherModeL;
        DepthMode current;
        DepthMode expected;
    };
    // Both bits of 0xC00 must be set for a read, and they win over the update bit 0x20. With only
    // one of them, as in 0x420, the update bit decides. With neither a full 0xC00 nor 0x20 the
    // current mode stays. In the first four cases the current mode differs from the expected one,
    // so returning it unchanged would fail.
    const Case cases[] = {
        {"decal reads", 0xC00, DepthMode::Write, DepthMode::Read},
        {"decal with update still reads", 0xC20, DepthMode::Write, DepthMode::Read},
        {"update writes", 0x20, DepthMode::Read, DepthMode::Write},
        {"update with one z-mode bit writes", 0x420, DepthMode::Read, DepthMode::Write},
        {"no depth keeps read", 0x10, DepthMode::Read, DepthMode::Read},
        {"no depth keeps write", 0, DepthMode::Write, DepthMode::Write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lumara::depthModeForDraw(c.otherModeL, c.current), c.expected);
    }
}

TEST(ReplayRules, EmptyScissors) {
    EXPECT_FALSE(Lumara::scissorIsEmpty({0, 0, 1, 1}));
    EXPECT_TRUE(Lumara::scissorIsEmpty({0, 0, 0, 0}));
    // The right edge lies left of the left edge, so the width is -1; inverted rectangles count as
    // empty. The next case has a width of 4 but no height.
    EXPECT_TRUE(Lumara::scissorIsEmpty({5, 0, 4, 10}));
    EXPECT_TRUE(Lumara::scissorIsEmpty({0, 10, 4, 10}));
}

// The earlier clear may have written one or two rectangles, and each must lie within the later
// one. Equal edges count as inside, a single pixel outside does not. An empty earlier clear wrote
// nothing and can be skipped, while an empty later clear covers nothing.
TEST(ReplayRules, AClearIsSkippedOnlyWhenTheNextClearWritesAllItWrote) {
    using Rect = ferrin::RenderRect;
    const Rect whole{0, 0, 1280, 720};
    const Rect band{160, 0, 1120, 720};
    const struct {
        const char* what;
        Rect earlier;
        std::optional<Rect> second;
        Rect later;
        bool overwritten;
    } cases[] = {
        {"the whole target twice", whole, {}, whole, true},
        {"a rectangle inside the next", {207, 600, 346, 648}, {}, whole, true},
        {"the whole target before a rectangle", whole, {}, {207, 600, 346, 648}, false},
        {"one pixel past the next on the right", {0, 0, 1281, 720}, {}, whole, false},
        {"one pixel past the next at the top", {0, -1, 1280, 720}, {}, whole, false},
        {"black band clear inside the next", whole, band, whole, true},
        {"a second rectangle past the next", band, whole, band, false},
        {"an empty clear", {5, 5, 5, 9}, {}, band, true},
        {"before an empty clear", band, {}, {5, 5, 5, 9}, false},
    };
    for (const auto& c : cases) {
        // A missing second rectangle is passed as a null pointer, a present one as a pointer into
        // the case itself.
        EXPECT_EQ(Lumara::clearOverwrittenBy(c.earlier, c.second ? &*c.second : nullptr, c.later), c.overwritten)
            << c.what;
    }
}

// The resolution is the target size divided by the scale on each axis: 1280 / 4 = 320 and 720 / 3
// = 240. The two scales differ, so swapped axes would show.
TEST(ReplayRules, FramebufferParamsGiveTheConsoleResolution) {
    const auto params = Lumara::framebufferParams(1280, 720, 4.0f, 3.0f, 0.5f);
    EXPECT_FLOAT_EQ(params.resolution[0], 320.0f);
    EXPECT_FLOAT_EQ(params.resolution[1], 240.0f);
    EXPECT_FLOAT_EQ(params.resolutionScale[0], 4.0f);
    EXPECT_FLOAT_EQ(params.resolutionScale[1], 3.0f);
    EXPECT_FLOAT_EQ(params.horizontalMisalignment, 0.5f);
}

} // namespace replay_rules_test
