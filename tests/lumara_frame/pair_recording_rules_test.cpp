// Split-screen placement of views and fills, anchored view offsets, rectangle screen transforms and
// the post-blend noise flags. Expected values are worked out by hand.
#include "lumara/frame/pair_recording_rules.h"
#include "lumara/frame/widescreen_rules.h"

#include <gtest/gtest.h>

namespace pair_recording_rules_test {

using Lumara::BothHalves;
using Lumara::FixedRect;
using Lumara::NoOrigin;

// Edges are in quarter pixels, so 1280 by 960 units make the 320 by 240 image, and the tolerance
// of 40 units is ten pixels.
const FixedRect pairRect(0, 0, 1280, 960); // 320 x 240, tolerance 40

// A view becomes wide in one of two ways: it matches the pair's full width and height and has no
// origin, or it has no origin and belongs to a split with both halves present and the widescreen
// flag set. Only the second way sets countsView.
TEST(PairRecordingRules, ViewPlacement) {
    struct Case {
        const char* what;
        FixedRect view;
        uint16_t origin;
        uint32_t split;
        bool wideFlag;
        bool covers, horizontal, wide, countsView;
    };
    const FixedRect leftHalf(0, 0, 640, 960);
    // The tall view is 1400 units high against the pair's 960, far beyond the tolerance. It still
    // covers the pair, but horizontal turns false and wide with it, so covering alone is not
    // enough to stretch.
    const Case cases[] = {
        {"full-screen view stretches", pairRect, NoOrigin, 0, false, true, true, true, false},
        {"a view with an origin keeps its aspect", pairRect, 0, 0, false, true, true, false, false},
        {"a tall view keeps its aspect", FixedRect(0, 0, 1280, 1400), NoOrigin, 0, false, true, false, false, false},
        {"split half with widescreen stretches", leftHalf, NoOrigin, BothHalves, true, false, false, true, true},
        {"split half without widescreen", leftHalf, NoOrigin, BothHalves, false, false, false, false, false},
        {"a lone half is no split", leftHalf, NoOrigin, Lumara::LeftHalf, true, false, false, false, false},
        {"an anchored half keeps its aspect", leftHalf, 0, BothHalves, true, false, false, false, false},
        {"null view", FixedRect(), NoOrigin, BothHalves, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The trace adds the case's description to a failure of the checks below, which would
        // otherwise name only the shared line.
        SCOPED_TRACE(c.what);
        const auto got = Lumara::placeView(c.view, pairRect, c.origin, c.split, c.wideFlag);
        EXPECT_EQ(got.covers, c.covers);
        EXPECT_EQ(got.horizontal, c.horizontal);
        EXPECT_EQ(got.wide, c.wide);
        EXPECT_EQ(got.countsView, c.countsView);
    }
}

// A fill is compressed unless it spans the pair's width or is an unanchored half of a widescreen
// split. A band needs a full fill without an origin, the bands flag and a colour target together.
TEST(PairRecordingRules, FillPlacement) {
    struct Case {
        const char* what;
        FixedRect fill;
        uint16_t origin;
        uint32_t split;
        bool wideFlag, bands, colorTarget;
        bool compress, countsFill, band;
    };
    const FixedRect leftHalf(0, 0, 640, 960);
    // The fill from 40 to 1240 misses each side by exactly 40 units and still counts as full
    // width, so the tolerance includes its limit. The HUD fill starts at 400, well inside the left
    // edge, and is compressed even though it runs past the right edge at 1280.
    const Case cases[] = {
        {"full fill with bands", pairRect, NoOrigin, 0, false, true, true, false, false, true},
        {"bands need a colour target", pairRect, NoOrigin, 0, false, true, false, false, false, false},
        {"an anchored full fill has no band", pairRect, 0, 0, false, true, true, false, false, false},
        {"full width within the tolerance", FixedRect(40, 0, 1240, 960), NoOrigin, 0, false, false, true, false,
         false, false},
        {"HUD fill compresses", FixedRect(400, 400, 1600, 800), NoOrigin, 0, false, false, true, true, false, false},
        {"split half stretches", leftHalf, NoOrigin, BothHalves, true, false, true, false, true, false},
        {"split half without widescreen", leftHalf, NoOrigin, BothHalves, false, false, true, true, false, false},
        {"anchored split half", leftHalf, 0, BothHalves, true, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The origin comes before the pair's rectangle here, while placeView takes them the other
        // way round.
        const auto got = Lumara::placeFill(c.fill, c.origin, pairRect, c.split, c.wideFlag, c.bands, c.colorTarget);
        EXPECT_EQ(got.compress, c.compress);
        EXPECT_EQ(got.countsFill, c.countsFill);
        EXPECT_EQ(got.band, c.band);
    }
}

TEST(PairRecordingRules, BandsNeedSplitWithoutWidescreenOnAWiderOutput) {
    // An output 4/3 as wide as the image leaves room at the sides; the ratio of 1 tested below
    // leaves none.
    const float k = 4.0f / 3.0f;
    EXPECT_TRUE(Lumara::pairHasBands(true, false, k, BothHalves));
    // Each of the four refusals changes a single argument of the accepted call, so each condition
    // is shown to be necessary by itself.
    EXPECT_FALSE(Lumara::pairHasBands(true, true, k, BothHalves));
    EXPECT_FALSE(Lumara::pairHasBands(false, false, k, BothHalves));
    EXPECT_FALSE(Lumara::pairHasBands(true, false, 1.0f, BothHalves));
    EXPECT_FALSE(Lumara::pairHasBands(true, false, k, Lumara::LeftHalf));
}

TEST(PairRecordingRules, AnchoredViewsMoveByTheWeightedMargin) {
    // 320 wide at scale (4, 3): viewport 1280 wide, the unextended image 960, margin 160.
    const float margin = 160.0f;
    // Half the viewport's width is one normalised unit, so the margin of 160 pixels moves a view
    // by 160 / 640 = 0.25.
    const float halfWidth = 640.0f;
    // The normalised range is 2 units across 1280 pixels, so this is half a target pixel. It is
    // added whatever the origin and weight.
    const float pixel = 1.0f / 1280.0f;
    struct Case {
        uint16_t origin;
        float weight;
        float expected;
    };
    // Origins run from 0 to 0x400 with the centre at 0x200, which maps them to -1, 0 and 1. That
    // factor times the weight times 0.25 is the shift: origin 0 at weight 0.5 gives -1 * 0.5 *
    // 0.25 = -0.125.
    const Case cases[] = {
        {0, 1.0f, -0.25f + pixel},    // left edge of the extended target
        {0x200, 1.0f, pixel},         // the centre stays
        {0x400, 1.0f, 0.25f + pixel}, // right edge
        {0, 0.0f, pixel},             // weight 0: where the unextended image has it
        {0, 0.5f, -0.125f + pixel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin << " weight " << c.weight);
        EXPECT_FLOAT_EQ(Lumara::anchoredScreenOffsetX(c.origin, margin, c.weight, halfWidth, pixel), c.expected);
    }
}

TEST(PairRecordingRules, RectangleScreenTransform) {
    const auto full = Lumara::rectangleScreenTransform({0, 0, 1280, 960, 0, 1}, 1280, 960);
    EXPECT_FLOAT_EQ(full.scale[0], 1.0f);
    EXPECT_FLOAT_EQ(full.scale[1], 1.0f);
    // Half a pixel to the right and half a pixel down; the second is negative because normalised y
    // points up.
    EXPECT_FLOAT_EQ(full.offset[0], 1.0f / 1280.0f);
    EXPECT_FLOAT_EQ(full.offset[1], -1.0f / 960.0f);

    // The rectangle's centre is at pixel (1120, 120), which is 1120 / 640 - 1 = 0.75 across and 1
    // - 120 / 480 = 0.75 up. The scale is its share of the viewport, 320 / 1280 and 240 / 960.
    const auto corner = Lumara::rectangleScreenTransform({960, 0, 320, 240, 0, 1}, 1280, 960);
    EXPECT_FLOAT_EQ(corner.scale[0], 0.25f);
    EXPECT_FLOAT_EQ(corner.scale[1], 0.25f);
    EXPECT_FLOAT_EQ(corner.offset[0], 0.75f + 1.0f / 1280.0f);
    EXPECT_FLOAT_EQ(corner.offset[1], 0.75f - 1.0f / 960.0f);
}

// Console pixels of a 320 x 240 image drawn at 4 x 4 into a 1280 x 960 viewport: the image's corners
// and centre land on the normalised corners and centre (y up), before and after a view squeezed to
// three quarters of the width about the centre and moved by half a target pixel.
TEST(PairRecordingRules, PixelScreenTransform) {
    const float scale[2] = {4.0f, 4.0f};
    struct Case {
        Lumara::ScreenTransform view;
        float corner; // where x = 320 lands; x = 0 lands at its negative plus twice the offset
    };
    const float half = 1.0f / 1280.0f;
    const Case cases[] = {{{{1.0f, 1.0f}, {0.0f, 0.0f}}, 1.0f}, {{{0.75f, 1.0f}, {half, 0.0f}}, 0.75f + half}};
    for (const Case& c : cases) {
        // With the identity view the x scale is 2 * 4 / 1280 = 0.00625 and the offset -1, so pixel
        // 320 lands at 1. The squeezed view multiplies both by 0.75 and then adds its own offset.
        const Lumara::ScreenTransform t = Lumara::pixelScreenTransform(scale, 1280, 960, c.view);
        const auto x = [&](float pixel) { return pixel * t.scale[0] + t.offset[0]; };
        const auto y = [&](float pixel) { return pixel * t.scale[1] + t.offset[1]; };
        EXPECT_NEAR(x(320), c.corner, 1e-6);
        // The view's offset moves both edges the same way, so the left one is not simply the
        // negated right one: -(0.75 + half) + 2 * half = -0.75 + half.
        EXPECT_NEAR(x(0), -c.corner + 2 * c.view.offset[0], 1e-6);
        EXPECT_NEAR(x(160), c.view.offset[0], 1e-6);
        EXPECT_NEAR(y(0), 1.0f, 1e-6);
        EXPECT_NEAR(y(240), -1.0f, 1e-6);
    }
}

TEST(PairRecordingRules, PostBlendNoiseFlags) {
    // The dither selection sits at bit 6 of this word, and the value 2 there is the one that
    // yields InstructionNoise.
    const uint32_t noiseDither = 2u << 6;
    EXPECT_EQ(Lumara::postBlendNoiseFlags(0, noiseDither, true, false), Lumara::InstructionNoise);
    EXPECT_EQ(Lumara::postBlendNoiseFlags(0, noiseDither, true, true),
              Lumara::InstructionNoise | Lumara::InstructionNoiseNegative);
    EXPECT_EQ(Lumara::postBlendNoiseFlags(0x10, noiseDither, true, false), 0u); // depth compare
    EXPECT_EQ(Lumara::postBlendNoiseFlags(0x20, noiseDither, true, false), 0u); // depth update
    // With selection 1 InstructionNoise drops out, but the fourth argument still sets the negative
    // flag.
    EXPECT_EQ(Lumara::postBlendNoiseFlags(0, 1u << 6, true, true), Lumara::InstructionNoiseNegative);
    // A false third argument clears both flags, even with noise selected and the fourth argument
    // set.
    EXPECT_EQ(Lumara::postBlendNoiseFlags(0, noiseDither, false, true), 0u);
}

} // namespace pair_recording_rules_test
