// Quarter-pixel rectangles to target-pixel scissors and viewports, compression around anchors, and
// the split-screen half tests. Expected values are worked out by hand from the rules.
#include "lumara/frame/widescreen_flags.h"
#include "lumara/frame/widescreen_rules.h"

#include <gtest/gtest.h>

namespace widescreen_rules_test {

using Lumara::FixedRect;
using Lumara::NoOrigin;
using Lumara::ResolutionScale;

// Each edge has its own non-fatal check, so one failure still reports the other three.
void expectRect(const ferrin::RenderRect& got, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    EXPECT_EQ(got.left, left);
    EXPECT_EQ(got.top, top);
    EXPECT_EQ(got.right, right);
    EXPECT_EQ(got.bottom, bottom);
}

// An anchor blends the origin's position with the centre by the weight. Origin 0x155 is 341, and
// 341 / 1024 * 320 is 106.56; at weight 0.25 that gives 106.56 * 0.25 + 160 * 0.75 = 146.64,
// expected as 147 for the scissor and 146.5 for the viewport. Weight 0 gives the centre whatever
// the origin is. Origin 0x800 also means the centre, not a point twice the width away: at width
// 321 that is 160.5 for the viewport and 160 for the scissor.
TEST(WidescreenRules, AnchorsFollowOriginAndWeight) {
    struct Case {
        uint32_t width;
        uint16_t origin;
        float weight;
        int32_t scissor;
        float viewport;
    };
    // From widescreen_anchor_table.py (exact decimals, halves rounded up).
    const Case cases[] = {
        {320, 0x200, 0.5f, 160, 160.0f},
        {320, 0x0, 1.0f, 0, 0.0f},
        {320, 0x0, 0.5f, 80, 80.0f},
        {320, 0x400, 0.5f, 240, 240.0f},
        {320, 0x155, 0.25f, 147, 146.5f},
        {320, 0x155, 0.75f, 120, 119.5f},
        {321, 0x800, 1.0f, 160, 160.5f},
        {320, 0x7FF, 0.0f, 160, 160.0f},
    };
    // The checks do not stop the loop, so the trace has to say which row a failure belongs to.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " origin " << c.origin << " weight " << c.weight);
        EXPECT_EQ(Lumara::scissorAnchor(c.width, c.origin, c.weight), c.scissor);
        EXPECT_FLOAT_EQ(Lumara::viewportAnchor(c.width, c.origin, c.weight), c.viewport);
    }
}

TEST(WidescreenRules, ScissorRoundsAlignsAndCompresses) {
    struct Case {
        const char* what;
        FixedRect rect;
        ResolutionScale scale;
        float hScale;
        int32_t offset;
        uint16_t leftOrigin;
        uint16_t rightOrigin;
        ferrin::RenderRect expected;
    };
    // The two scales differ on purpose: aligning to the vertical 3 gives other numbers than the
    // horizontal 3.12 would.
    const ResolutionScale wide{3.12f, 3.0f};
    const Case cases[] = {
        {"floors left, ceils right", FixedRect(40, 0, 80, 40), wide, 1.0f, 0, NoOrigin, NoOrigin, {31, 0, 63, 30}},
        {"anchored left aligns to the vertical scale", FixedRect(40, 0, 80, 40), wide, 1.0f, 0, 0, NoOrigin,
         {30, 0, 63, 30}},
        {"offset moves anchored edges only", FixedRect(40, 0, 80, 40), wide, 1.0f, 2, 0, 0x400, {28, 0, 61, 30}},
        {"top and bottom round to nearest", FixedRect(0, 4, 4, 12), {1.0f, 1.5f}, 1.0f, 0, NoOrigin, NoOrigin,
         {0, 2, 1, 5}},
        {"quarter pixels round up first", FixedRect(41, 0, 77, 4), {1.0f, 1.0f}, 1.0f, 0, NoOrigin, NoOrigin,
         {11, 0, 20, 1}},
        {"right-anchored HUD compresses towards the right edge", FixedRect(1200, 0, 1280, 40), {1.0f, 1.0f}, 0.75f,
         0, 0x400, 0x400, {305, 0, 320, 10}},
        {"left-anchored HUD compresses towards the left edge", FixedRect(0, 0, 80, 40), {1.0f, 1.0f}, 0.75f, 0, 0,
         0, {0, 0, 15, 10}},
        {"no origin compresses around the centre", FixedRect(0, 0, 1280, 40), {1.0f, 1.0f}, 0.75f, 0, NoOrigin,
         NoOrigin, {40, 0, 280, 10}},
        {"empty rectangle", FixedRect(), wide, 1.0f, 3, 0, 0, {0, 0, 0, 0}},
        // lroundf(0.4) is 0: the alignment must not divide by it.
        {"scale below one half keeps a modulus of one", FixedRect(40, 0, 80, 40), {0.4f, 0.4f}, 1.0f, 0, 0, 0,
         {4, 0, 8, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The width is 320 in all rows, so origin 0x400 is the edge at 320 and no origin means the
        // centre at 160. Compression by 0.75 keeps the anchor in place: the right HUD's left edge
        // goes from 300 to 320 - 20 * 0.75 = 305, and the full width becomes 160 - 120 = 40 to 160
        // + 120 = 280. An empty rectangle stays at zero even with an offset of 3.
        const auto got = Lumara::scissorFromFixedRect(c.rect, c.scale, 320, c.hScale, 1.0f, c.offset, c.leftOrigin,
                                                      c.rightOrigin);
        expectRect(got, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
}

// Viewport edges round to nearest where the scissor rounds outward: 62.4 becomes 62 here and 63
// there, so the width is 31. Anchored edges align down to multiples of 3, 31 to 30 and 62 to 60.
// The offset of 1.5 moves both edges alike, so x becomes 28.5 while the width stays 30.
TEST(WidescreenRules, ViewportAlignsAnchoredEdgesAndCompresses) {
    struct Case {
        const char* what;
        FixedRect rect;
        ResolutionScale scale;
        float hScale;
        float offset;
        uint16_t origin;
        float x, y, width, height;
    };
    const Case cases[] = {
        {"rounds to nearest", FixedRect(40, 0, 80, 40), {3.12f, 3.0f}, 1.0f, 0.0f, NoOrigin, 31, 0, 31, 30},
        {"anchored edges align down", FixedRect(40, 0, 80, 40), {3.12f, 3.0f}, 1.0f, 0.0f, 0, 30, 0, 30, 30},
        {"offset on anchored edges", FixedRect(40, 0, 80, 40), {3.12f, 3.0f}, 1.0f, 1.5f, 0, 28.5f, 0, 30, 30},
        {"4:3 image on 16:9 keeps its aspect", FixedRect(0, 0, 1280, 960), {1.0f, 1.0f}, 0.75f, 0.0f, NoOrigin, 40,
         0, 240, 240},
        {"right-anchored HUD", FixedRect(1200, 0, 1280, 40), {1.0f, 1.0f}, 0.75f, 0.0f, 0x400, 305, 0, 15, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One origin serves both edges, so these rows do not cover a rectangle anchored
        // differently on its two sides.
        const auto vp =
            Lumara::viewportFromFixedRect(c.rect, c.scale, 320, c.hScale, 1.0f, c.offset, c.origin, c.origin);
        EXPECT_FLOAT_EQ(vp.x, c.x);
        EXPECT_FLOAT_EQ(vp.y, c.y);
        EXPECT_FLOAT_EQ(vp.width, c.width);
        EXPECT_FLOAT_EQ(vp.height, c.height);
        // The depth range does not depend on the rectangle, the scale or the origin.
        EXPECT_EQ(vp.minDepth, 0.0f);
        EXPECT_EQ(vp.maxDepth, 1.0f);
    }
}

// The viewport spans 10.5 to 110.8 and 20.2 to 70.2. Its low edges are floored and its high edges
// ceiled, giving 10, 20, 111 and 71, so a pixel the viewport only partly covers is still drawn. A
// scissor already inside is left as it is.
TEST(WidescreenRules, ScissorIsClampedToTheViewportOutward) {
    const ferrin::RenderViewport vp{10.5f, 20.2f, 100.3f, 50.0f, 0.0f, 1.0f};
    expectRect(Lumara::clampScissorToViewport(vp, {0, 0, 200, 200}), 10, 20, 111, 71);
    expectRect(Lumara::clampScissorToViewport(vp, {50, 30, 60, 40}), 50, 30, 60, 40);
}

// Only the left and top edges are raised to zero; right and bottom pass through. A right edge of
// -3 therefore stays left of the new left edge, and callers must take such a reversed rectangle as
// empty.
TEST(WidescreenRules, ScissorStopsAtTheTargetsLeftAndTopEdges) {
    // A left half extended for a wide screen starts left of the target.
    expectRect(Lumara::clampScissorToTarget({-2, -1, 160, 240}), 0, 0, 160, 240);
    expectRect(Lumara::clampScissorToTarget({8, 8, 312, 232}), 8, 8, 312, 232);
    // Both edges left of the target leave nothing to draw.
    expectRect(Lumara::clampScissorToTarget({-9, 0, -3, 240}), 0, 0, -3, 240);
}

TEST(WidescreenRules, ScreenHalves) {
    const FixedRect pair(0, 0, 1280, 960); // tolerance 40, centre 640
    struct Case {
        const char* what;
        FixedRect view;
        uint32_t bit;
    };
    const Case cases[] = {
        {"left half", FixedRect(0, 0, 640, 960), Lumara::LeftHalf},
        {"right half", FixedRect(640, 0, 1280, 960), Lumara::RightHalf},
        {"left half at the tolerance", FixedRect(40, 0, 680, 960), Lumara::LeftHalf},
        {"just past the tolerance", FixedRect(41, 0, 640, 960), 0},
        {"whole width is not a half", FixedRect(0, 0, 1280, 960), 0},
        {"three quarters of the height", FixedRect(0, 240, 640, 960), Lumara::LeftHalf},
        {"shorter than three quarters", FixedRect(0, 241, 640, 960), 0},
        {"null view", FixedRect(0, 0, 640, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lumara::screenHalfBit(c.view, pair), c.bit);
    }
    // An empty pair has no halves, even for a view that would be the left half of a real one.
    EXPECT_EQ(Lumara::screenHalfBit(FixedRect(0, 0, 640, 960), FixedRect()), 0u);
}

// Each edge may stop up to 40 short of the pair's: 40 and 1240 pass, 41 or 1239 fail. A height of
// 100 is enough, since only the width is compared, but a view without height covers nothing.
TEST(WidescreenRules, CoversPairWidthWithinTolerance) {
    const FixedRect pair(0, 0, 1280, 960);
    EXPECT_TRUE(Lumara::coversPairWidth(FixedRect(40, 0, 1240, 100), pair));
    EXPECT_FALSE(Lumara::coversPairWidth(FixedRect(41, 0, 1280, 100), pair));
    EXPECT_FALSE(Lumara::coversPairWidth(FixedRect(0, 0, 1239, 100), pair));
    EXPECT_FALSE(Lumara::coversPairWidth(FixedRect(0, 0, 1280, 0), pair));
}

// An edge is the translation plus or minus the scale times its clip ratio, in pixels, then turned
// into quarter pixels: 160 - 160 * 1 = 0 and 160 + 160 * 1 = 320, which is 1280. Doubled ratios
// make up for a halved scale, 80 * 2 = 160. A negative vertical scale yields the edges in reverse
// and they have to be swapped. With scale 0 only the rounding is left: 0.375 * 4 = 1.5 becomes 2
// and 0.125 * 4 = 0.5 becomes 1.
TEST(WidescreenRules, ViewRectangleFromViewportAndClipRatios) {
    struct Case {
        const char* what;
        float scale[2];
        float translate[2];
        int16_t ratios[4];
        FixedRect expected;
    };
    const Case cases[] = {
        {"full screen", {160, 120}, {160, 120}, {1, 1, -1, -1}, FixedRect(0, 0, 1280, 960)},
        {"left half", {80, 120}, {80, 120}, {1, 1, -1, -1}, FixedRect(0, 0, 640, 960)},
        {"flipped vertically is ordered", {160, -120}, {160, 120}, {1, 1, -1, -1}, FixedRect(0, 0, 1280, 960)},
        {"wider clip ratios", {80, 60}, {160, 120}, {2, 2, -2, -2}, FixedRect(0, 0, 1280, 960)},
        {"quarter pixels round half away from zero", {0, 0}, {0.375f, 0.125f}, {1, 1, -1, -1}, FixedRect(2, 1, 2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lumara::viewRectangle(c.scale, c.translate, c.ratios), c.expected);
    }
}

// The tenth is measured relative to the source aspect, not as a plain difference. 290 / 240 is
// 1.208, which is 0.906 of 4:3 and passes although it lies 0.125 below; 280 / 240 is 0.875 of it
// and fails. The factor is target over source, (16 / 9) / (4 / 3) = 4 / 3, and stays 1 without an
// adjustment, so callers can multiply or divide by it unconditionally.
TEST(WidescreenRules, AspectAdjustmentOnlyNearTheSourceAspect) {
    struct Case {
        const char* what;
        FixedRect pair;
        float source;
        float target;
        bool adjust;
        float factor;
    };
    const Case cases[] = {
        {"320x240 from 4:3 to 16:9", FixedRect(0, 0, 1280, 960), 4.0f / 3.0f, 16.0f / 9.0f, true, 4.0f / 3.0f},
        {"256x240 is 0.2 off the source", FixedRect(0, 0, 1024, 960), 4.0f / 3.0f, 16.0f / 9.0f, false, 1.0f},
        {"290x240 is within a tenth", FixedRect(0, 0, 1160, 960), 4.0f / 3.0f, 16.0f / 9.0f, true, 4.0f / 3.0f},
        {"280x240 is not", FixedRect(0, 0, 1120, 960), 4.0f / 3.0f, 16.0f / 9.0f, false, 1.0f},
        {"edges round outward", FixedRect(2, 1, 1278, 959), 4.0f / 3.0f, 16.0f / 9.0f, true, 4.0f / 3.0f},
        {"no adjustment wanted", FixedRect(0, 0, 1280, 960), 1.0f, 1.0f, false, 1.0f},
        {"empty pair", FixedRect(), 4.0f / 3.0f, 16.0f / 9.0f, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pair's edges go outward to whole pixels before the ratio is taken: 2, 1, 1278 and
        // 959 quarters become 0, 0, 320 and 240.
        const auto a = Lumara::aspectAdjustment(c.pair, c.source, c.target);
        EXPECT_EQ(a.adjust, c.adjust);
        EXPECT_FLOAT_EQ(a.factor, c.factor);
    }
    // The HUD of the 4:3 image is compressed by the inverse.
    EXPECT_FLOAT_EQ(1.0f / Lumara::aspectAdjustment(FixedRect(0, 0, 1280, 960), 4.0f / 3.0f, 16.0f / 9.0f).factor,
                    0.75f);
}

TEST(WidescreenRules, OtherModeDecisions) {
    EXPECT_TRUE(Lumara::isFillCycle(3u << 20));
    EXPECT_FALSE(Lumara::isFillCycle(2u << 20));
    // Bits 20 and 21 form one field that must hold 3. Here it holds 2, and the set bit 19 next to
    // it must not leak into the comparison.
    EXPECT_FALSE(Lumara::isFillCycle(1u << 21 | 1u << 19));

    using Choice = Lumara::UberPipelineChoice;
    EXPECT_EQ(Lumara::uberPipelineChoice(0x30, 0), (Choice{true, true, false}));
    // Bits 10 and 11 are compared as one field: both set turn the first member off, while bit 10
    // alone, in the next check, leaves it on.
    EXPECT_EQ(Lumara::uberPipelineChoice(0x30 | 3u << 10, 0), (Choice{false, true, false}));
    EXPECT_EQ(Lumara::uberPipelineChoice(0x30 | 1u << 10, 0), (Choice{true, true, false}));
    EXPECT_EQ(Lumara::uberPipelineChoice(0x130, 2u << 20), (Choice{false, false, true}));
    EXPECT_EQ(Lumara::uberPipelineChoice(0x100, 0), (Choice{false, false, true}));
}

// Mode 1 never compresses and mode 2 does so even for a framebuffer sample. Mode 0 decides by the
// rectangle: it stretches what samples a framebuffer, and what spans the whole pair without an
// origin. Origin 0 is a real origin, so a full-width rectangle carrying it is compressed. The
// width test is exact: a left edge of 4, one pixel in, is already enough to compress.
TEST(WidescreenRules, RectangleCompression) {
    const FixedRect pair(0, 0, 1280, 960);
    const FixedRect full(0, 0, 1280, 960);
    const FixedRect hud(1100, 40, 1240, 120);
    struct Case {
        const char* what;
        uint8_t mode;
        bool samplesFramebuffer;
        FixedRect rect;
        uint16_t leftOrigin;
        bool compress;
    };
    const Case cases[] = {
        {"full-pair background stretches", 0, false, full, NoOrigin, false},
        {"full-pair with an origin compresses", 0, false, full, 0, true},
        {"one pixel narrow has no tolerance", 0, false, FixedRect(4, 0, 1280, 960), NoOrigin, true},
        {"framebuffer sample stretches", 0, true, hud, 0x400, false},
        {"HUD compresses", 0, false, hud, NoOrigin, true},
        {"off never compresses", 1, false, hud, 0x400, false},
        {"on always compresses", 2, true, full, NoOrigin, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lumara::compressesRectangle(c.mode, c.samplesFramebuffer, c.rect, c.leftOrigin, NoOrigin, pair),
                  c.compress);
    }
}

// These are globals of the process, so the test holds only while nothing else in the same run has
// written them.
TEST(WidescreenFlags, ReadAsOffUntilTheHostSetsThem) {
    EXPECT_EQ(zanth::widescreen::task_wide_flag.load(), 0);
    EXPECT_EQ(zanth::widescreen::task_split_flag.load(), 0);
    EXPECT_EQ(zanth::widescreen::renderer_counters.views.load(), 0u);
    EXPECT_EQ(zanth::widescreen::renderer_counters.fills.load(), 0u);
    EXPECT_EQ(zanth::widescreen::renderer_counters.bands.load(), 0u);
}

} // namespace widescreen_rules_test
