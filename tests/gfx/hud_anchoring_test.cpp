// HUD anchoring on the renderer's own rasteriser state: where the overlay's rectangles are anchored
// (read back from the alignment the renderer stored), overlays and tasks without a projection, groups,
// the forced anchor, two-view tasks, the scissor in force, and the pre-scan's grouping.
#include "gfx/hfr_options.h"
#include "gfx/hud_anchoring.h"
#include "gfx/hud_scan.h"
#include "lumara/dl/draw_attribute_names.h"
#include "lumara/frame/widescreen_flags.h"
#include "tests/gfx/kit/display_list_kit.h"
#include "tests/gfx/kit/renderer_kit.h"

#include <gtest/gtest.h>

#include <vector>

namespace hud_anchoring_test {

using renderer_kit::rect_words;
namespace hud = zanth::hud;

// Fixed guest addresses for the command list, the projection matrix and the viewports, set far
// enough apart that the short lists written here cannot run into the data.
constexpr std::uint32_t list_at = 0x1'0000, projection_matrix = 0x2'0000, viewports = 0x2'1000;
constexpr std::uint32_t fill = 0xF6, texture = 0xE4;
// The origin of a rectangle that keeps its place in the centred picture. It differs from 0, which
// is the left edge.
constexpr std::uint16_t none = Lumara::ExtendedAlignment::noOrigin;

// Edges are in pixels and ordered x0, x1, y0, y1, the order rect_words takes them. The brace
// initialisers below depend on it: {fill, 8, 60, 20, 30} spans x 8..60 and y 20..30.
struct Rect {
    std::uint32_t op;
    float x0, x1, y0, y1;
};

// The HUD settings are process-wide, so the constructor puts them in a known state and the
// destructor switches the flags off again for tests that don't use this fixture. The statistics
// are not reset, which is why the tests compare them with values read beforehand.
class HudAnchoring : public testing::Test {
protected:
    HudAnchoring() {
        hud::set_flags(true, true);
        hud::set_mode("expand", true);
        // -1 means that no anchor is forced, so the position of each group decides.
        hud::forced_anchor.store(-1);
    }
    ~HudAnchoring() override {
        hud::set_flags(false, false);
        hud::forced_anchor.store(-1);
    }

    // A task: optionally two half-screen viewports, a projection load, then the rectangles.
    void put_task(const std::vector<Rect>& rects, bool projection = true, bool two_views = false) {
        // Assembly starts at list_at on each call, so a new task overwrites the one before it.
        dl_kit::Assembler a(r.rdram(), list_at);
        if (two_views) {
            // A viewport is centred on its translation and reaches its scale to either side, both
            // in quarter pixels. With scale 320 and translation 320 it covers 0..640, which is x
            // 0..160; with translation 960 it covers 640..1280, which is x 160..320.
            put_viewport(viewports, 80 * 4, 120 * 4, 80 * 4);       // x 0..160
            put_viewport(viewports + 16, 80 * 4, 120 * 4, 240 * 4); // x 160..320
            a.raw(0xDC08'0008u, viewports).raw(0xDC08'0008u, viewports + 16);
        }
        if (projection) a.projection(projection_matrix);
        for (const Rect& rect : rects) {
            // The two command words come packed in 64 bits with the first word in the upper half,
            // hence the shift before the halves are handed on.
            const std::uint64_t w = rect_words(rect.op, rect.x0, rect.x1, rect.y0, rect.y1);
            a.raw(static_cast<std::uint32_t>(w >> 32), static_cast<std::uint32_t>(w));
        }
        a.end();
    }

    // Writes the two words the tests need: the scale at `at` and the translation 8 bytes on, with
    // the horizontal value in the upper half. Scales of 320 and 480 become 0x014001E0. Setting the
    // top bit turns the physical address into the guest address that write_u32 is given here.
    void put_viewport(std::uint32_t at, int scale_x, int scale_y, int translate_x) {
        vexil::guest::write_u32(r.rdram(), 0x8000'0000u | at,
                                static_cast<std::uint32_t>(scale_x) << 16 | static_cast<std::uint32_t>(scale_y));
        vexil::guest::write_u32(r.rdram(), 0x8000'0000u | (at + 8), static_cast<std::uint32_t>(translate_x) << 16);
    }

    // Runs the task's commands through the HUD hooks as the renderer would meet them; returns the
    // rectangle alignment the renderer held at each rectangle.
    std::vector<Lumara::ExtendedAlignment> run(const std::vector<Rect>& rects, bool projection = true,
                                               bool two_views = false) {
        // The list must be in memory before begin_task, because the pre-scan reads it ahead of the
        // first rectangle. The loop below then passes the same words to the hook, so scan and hook
        // see identical coordinates. end_task is left to the caller, since it resets the
        // alignments a test may still want to read.
        put_task(rects, projection, two_views);
        hud::begin_task(&r.state, r.rdram(), list_at);
        // The hook is handed the projection load as well as the rectangles, and it comes first, as
        // in the list. Without it the task counts as one without a projection and stays
        // unanchored.
        if (projection) hud::on_rect(&r.state, 0xDA38'0007u, projection_matrix);
        std::vector<Lumara::ExtendedAlignment> seen;
        for (const Rect& rect : rects) {
            const std::uint64_t w = rect_words(rect.op, rect.x0, rect.x1, rect.y0, rect.y1);
            hud::on_rect(&r.state, static_cast<std::uint32_t>(w >> 32), static_cast<std::uint32_t>(w));
            // Copied after each command, because the next rectangle may replace the alignment.
            seen.push_back(r.state.rdp->rectAlignment);
        }
        return seen;
    }

    renderer_kit::Renderer r;
};

TEST_F(HudAnchoring, AnchorsEachElementByWhereItSits) {
    struct Row {
        Rect rect;
        // Expected for both the left and the right origin: the two edges move together, so the
        // rectangle is shifted and keeps its width.
        std::uint16_t origin;
        // An x measured from the right edge has the 320-pixel screen width taken off: 320 * 4 =
        // 1280. The right meter's x1 of 312 gives 1248 - 1280 = -32, eight pixels inside the edge.
        std::int32_t offset; // quarter pixels
    };
    // The height limit is 78 % of 240, or 187.2. The last two rows lie on either side of it:
    // 187.25 is the first quarter pixel past the limit, while 187 is still above it and anchors.
    const Row rows[] = {
        {{fill, 8, 60, 20, 30}, 0, 0},            // left meter
        {{fill, 260, 312, 20, 30}, 1024, -1280},  // right meter
        {{fill, 140, 180, 20, 30}, none, 0},      // centred timer
        {{fill, 8, 60, 187.25f, 200}, none, 0},   // in the lowest 22 %
        {{texture, 8, 60, 187, 190}, 0, 0},       // just above it
    };
    // Each row is a task of its own, so no rectangle can join the group of another row.
    for (const Row& row : rows) {
        const auto seen = run({row.rect});
        SCOPED_TRACE(testing::Message() << row.rect.x0 << ".." << row.rect.x1 << " y0 " << row.rect.y0);
        EXPECT_EQ(seen[0].leftOrigin, row.origin);
        EXPECT_EQ(seen[0].rightOrigin, row.origin);
        EXPECT_EQ(seen[0].leftOffset, row.offset);
        EXPECT_EQ(seen[0].rightOffset, row.offset);
        hud::end_task(&r.state);
        EXPECT_EQ(r.state.rdp->rectAlignment, Lumara::ExtendedAlignment{}) << "the task's end resets it";
    }
}

TEST_F(HudAnchoring, CountsAnchoredTasksAndFills) {
    const std::uint64_t tasks = hud::statistics.tasks_anchored.load();
    const std::uint64_t fills_left = hud::statistics.fills[hud::anchor_left].load();
    // The meter and the timer are 80 pixels apart, too far to form one group, so one fill counts
    // as left and the other as centred.
    run({{fill, 8, 60, 20, 30}, {fill, 140, 180, 20, 30}});
    hud::end_task(&r.state);
    EXPECT_EQ(hud::statistics.tasks_anchored.load(), tasks + 1);
    EXPECT_EQ(hud::statistics.fills[hud::anchor_left].load(), fills_left + 1);
    // last_task describes just the latest task, so it is compared with plain numbers, unlike the
    // running totals above.
    EXPECT_EQ(hud::statistics.last_task[hud::anchor_left].load(), 1u);
    EXPECT_EQ(hud::statistics.last_task[hud::anchor_centre].load(), 1u);
    EXPECT_NE(hud::stats().find("supported=1 tasks_anchored="), std::string::npos);
}

TEST_F(HudAnchoring, LeavesOverlaysAndTasksWithoutProjectionAlone) {
    const std::uint64_t overlays = hud::statistics.overlay_tasks.load();
    const std::uint64_t tasks = hud::statistics.tasks_anchored.load();
    // A 300-pixel texture rectangle first: the pre-scan marks the task an overlay.
    auto seen = run({{texture, 10, 310, 0, 240}, {fill, 8, 60, 20, 30}});
    // On its own this fill would anchor left; the overlay in the same task is what keeps the
    // default alignment.
    EXPECT_EQ(seen[1], Lumara::ExtendedAlignment{});
    hud::end_task(&r.state);
    EXPECT_EQ(hud::statistics.overlay_tasks.load(), overlays + 1);
    // Drawn after the meters, the pre-scan still finds it: nothing of the task is anchored.
    seen = run({{fill, 8, 60, 20, 30}, {texture, 10, 310, 0, 240}, {fill, 260, 312, 20, 30}});
    EXPECT_EQ(seen[0], Lumara::ExtendedAlignment{});
    EXPECT_EQ(seen[2], Lumara::ExtendedAlignment{});
    hud::end_task(&r.state);
    EXPECT_EQ(hud::statistics.overlay_tasks.load(), overlays + 2);

    // The projection is missing both from the list and from the commands replayed to the hook.
    seen = run({{fill, 8, 60, 20, 30}}, false);
    EXPECT_EQ(seen[0], Lumara::ExtendedAlignment{}) << "a 2D menu without a projection";
    hud::end_task(&r.state);
    // Read once at the top and compared here, so none of the three tasks above may have counted as
    // anchored.
    EXPECT_EQ(hud::statistics.tasks_anchored.load(), tasks);
}

TEST_F(HudAnchoring, TouchingRectanglesKeepTheFirstOnesDecision) {
    // 64..180 alone would stay centred; it touches the left meter within 6 pixels.
    auto seen = run({{fill, 8, 60, 20, 30}, {fill, 64, 180, 22, 32}, {fill, 140, 180, 100, 110}});
    // The gap from 60 to 64 is 4 pixels and the heights overlap, so the second fill joins the left
    // meter's group and inherits origin 0. The third starts 68 pixels below the second's lower
    // edge.
    EXPECT_EQ(seen[1].leftOrigin, 0);
    EXPECT_EQ(seen[2].leftOrigin, none) << "apart from the group, decided on its own";
    hud::end_task(&r.state);
}

TEST_F(HudAnchoring, ForcedAnchorTakesEveryGroupAndReachesThroughTheOptions) {
    const char* words[] = {"zanth", "--hud-force", "right"};
    // parse_option takes the index of the option word and moves it on to the last word it used,
    // here from 1 to 2, the value.
    int index = 1;
    ASSERT_TRUE(zanth::hfr::parse_option(3, words, index));
    EXPECT_EQ(index, 2);
    const auto seen = run({{fill, 8, 60, 20, 30}, {fill, 140, 180, 100, 110}});
    EXPECT_EQ(seen[0].leftOrigin, 1024);
    EXPECT_EQ(seen[1].leftOrigin, 1024);
    hud::end_task(&r.state);
    // "center" is accepted as a value but clears the force. Because "right" was in effect before,
    // -1 shows that the old anchor was replaced and not merely left alone.
    const char* center[] = {"zanth", "--hud-force", "center"};
    index = 1;
    ASSERT_TRUE(zanth::hfr::parse_option(3, center, index));
    EXPECT_EQ(hud::forced_anchor.load(), -1) << "only the words left, centre and right force";
}

TEST_F(HudAnchoring, TwoViewTasksAnchorWithinEachViewOnlyWhenSplitIsWide) {
    const std::uint64_t kept = hud::statistics.kept.load();
    // With the second argument false a two-view task keeps its original shape: it is counted under
    // `kept`, the wide flag is 0, and the split flag still reports the two views.
    hud::set_mode("expand", false);
    auto seen = run({{fill, 8, 60, 20, 30}}, true, true);
    EXPECT_EQ(seen[0], Lumara::ExtendedAlignment{});
    hud::end_task(&r.state);
    EXPECT_EQ(hud::statistics.kept.load(), kept + 1);
    EXPECT_EQ(zanth::widescreen::task_wide_flag.load(), 0);
    EXPECT_EQ(zanth::widescreen::task_split_flag.load(), 1);

    hud::set_mode("expand", true);
    const std::uint64_t hud_tasks = hud::statistics.hud_tasks.load();
    const std::uint64_t q4 = hud::statistics.quarters[4].load();
    // The views meet at x 160. The first fill lies in the left view, the second crosses the border
    // from 150 to 170 and so belongs to neither, and the third lies in the right view.
    seen = run({{fill, 8, 30, 20, 30}, {fill, 150, 170, 20, 30}, {fill, 290, 312, 20, 30}}, true, true);
    EXPECT_EQ(seen[0].leftOrigin, 0) << "the left view's left edge";
    EXPECT_EQ(seen[1].leftOrigin, none) << "across the middle: centred";
    EXPECT_EQ(seen[2].leftOrigin, 1024) << "the right view's right edge";
    // The offset still takes off the full 320-pixel screen, not the 160 pixels of one view.
    EXPECT_EQ(seen[2].leftOffset, -1280);
    hud::end_task(&r.state);
    EXPECT_EQ(hud::statistics.hud_tasks.load(), hud_tasks + 1);
    EXPECT_EQ(hud::statistics.quarters[4].load(), q4 + 1);
    EXPECT_EQ(zanth::widescreen::task_wide_flag.load(), 1);
}

TEST_F(HudAnchoring, RealignsTheScissorInForce) {
    Lumara::RDP& rdp = *r.state.rdp;
    rdp.setScissor(0, 0, 0, 320 * 4, 240 * 4);
    put_task({{fill, 8, 60, 20, 30}});
    hud::begin_task(&r.state, r.rdram(), list_at);
    // Cleared after begin_task, so that a Scissor bit found below can come only from set_origin.
    r.state.changedAttributes.clear();
    hud::set_origin(&r.state, 1024);
    // The scissor is widened where a rectangle would be shifted. Its left edge stays at origin 0,
    // and its right edge goes to origin 1024 with 1280 - 1280 = 0, exactly the right edge of the
    // screen.
    EXPECT_EQ(rdp.scissorLeftOrigin(), 0);
    EXPECT_EQ(rdp.scissorRightOrigin(), 1024);
    EXPECT_EQ(rdp.scissorAlignment.rightOffset, -320 * 4);
    EXPECT_TRUE(r.state.changedAttributes.isSet(Lumara::DrawAttribute::Scissor));
    r.state.changedAttributes.clear();
    hud::set_origin(&r.state, 1024);
    EXPECT_FALSE(r.state.changedAttributes.isSet(Lumara::DrawAttribute::Scissor)) << "an unchanged origin";
    hud::end_task(&r.state);
    EXPECT_EQ(rdp.scissorAlignment, Lumara::ExtendedAlignment{});
    EXPECT_EQ(rdp.rectAlignment, Lumara::ExtendedAlignment{});
}

TEST(HudScan, GroupsEachViewsCandidatesAndDecidesByTheWholeGroup) {
    EXPECT_EQ(hud::classify(8, 60, 20, 320, 240), hud::anchor_left);
    EXPECT_EQ(hud::classify(260, 312, 20, 320, 240), hud::anchor_right);
    // 187.2 is the limit itself, 0.78 * 240, and already counts as the lowest part of the screen.
    EXPECT_EQ(hud::classify(8, 60, 187.2f, 320, 240), hud::anchor_centre);
    std::uint8_t anchor = 0;
    // -1 stands for no origin, given here to a rectangle across the border between the views.
    EXPECT_EQ(hud::split_origin(150, 170, 20, 320, anchor), -1);
    EXPECT_EQ(hud::split_origin(8, 30, 20, 320, anchor), 0);
    EXPECT_EQ(anchor, hud::anchor_left);
    EXPECT_EQ(hud::split_origin(290, 312, 20, 320, anchor), 1024);
    EXPECT_EQ(anchor, hud::anchor_right);
    // Origins run from 0 at the left edge to 1024 at the right, so 256 is a quarter of the way
    // across: x 80, the centre of the left view and of this rectangle.
    EXPECT_EQ(hud::split_origin(60, 100, 20, 320, anchor), 256) << "the left view's middle";
    EXPECT_EQ(anchor, hud::anchor_centre);

    hook_kit::GuestMemory memory;
    dl_kit::Assembler a(memory.rdram(), list_at);
    auto rect = [&](float x0, float x1, float y0, float y1) {
        const std::uint64_t w = rect_words(fill, x0, x1, y0, y1);
        a.raw(static_cast<std::uint32_t>(w >> 32), static_cast<std::uint32_t>(w));
    };
    // The same half-screen viewports as the fixture's, written out as 320 = 80 * 4 and 960 = 240 *
    // 4.
    for (std::uint32_t k = 0; k < 2; ++k) {
        const std::uint32_t at = viewports + 16 * k;
        vexil::guest::write_u32(memory.rdram(), 0x8000'0000u | at, 320u << 16 | 480u);
        vexil::guest::write_u32(memory.rdram(), 0x8000'0000u | (at + 8), (k == 0 ? 320u : 960u) << 16);
        a.raw(0xDC08'0008u, at);
    }
    a.projection(projection_matrix);
    rect(10, 30, 20, 30);  // alone it sits left in the left view
    rect(60, 150, 20, 30); // too far from it to touch
    // It comes last but joins two groups that were separate until then: 4 pixels to either side
    // and 6 below. The records already made for the first two must therefore be updated as well.
    rect(34, 56, 36, 46);  // within 8 pixels of both: the group spans 10..150
    a.end();
    std::vector<hud::ScanRecord> records;
    bool two_views = false;
    EXPECT_FALSE(hud::scan_task(memory.rdram(), list_at, &records, two_views));
    EXPECT_TRUE(two_views);
    ASSERT_EQ(records.size(), 3u);
    // Each record carries the extent of its group, not of its own rectangle. The centre of 10..150
    // is 80, so even the fill at 10..30 gets the middle origin.
    for (const hud::ScanRecord& record : records) {
        EXPECT_FLOAT_EQ(record.x0, 10);
        EXPECT_FLOAT_EQ(record.x1, 150);
        EXPECT_EQ(record.origin, 256) << "the whole group is the view's middle";
    }
}

TEST(HudScan, StopsAtTheDepthLimitAndAtAWideTextureRectangle) {
    hook_kit::GuestMemory memory;
    // A list that calls itself: the 19th push ends the walk instead of running on.
    dl_kit::Assembler(memory.rdram(), list_at).call(list_at).end();
    // Starts as true so that the false below shows the scan writes it even when it gives up.
    bool two_views = true;
    EXPECT_FALSE(hud::scan_task(memory.rdram(), list_at, nullptr, two_views));
    EXPECT_FALSE(two_views);
    // No end is written here. The end command of the list above still lies at list_at + 8 and
    // closes this one-command list.
    dl_kit::Assembler a(memory.rdram(), list_at);
    const std::uint64_t wide_fill = rect_words(fill, 0, 320, 0, 240), wide = rect_words(texture, 10, 310, 0, 240);
    a.raw(static_cast<std::uint32_t>(wide_fill >> 32), static_cast<std::uint32_t>(wide_fill));
    EXPECT_FALSE(hud::scan_task(memory.rdram(), list_at, nullptr, two_views)) << "wide fills are backgrounds";
    // Replaces that old end, so the list is now the wide fill, the 300-pixel texture rectangle and
    // a new end. The texture rectangle alone turns the result to true.
    dl_kit::Assembler(memory.rdram(), list_at + 8)
        .raw(static_cast<std::uint32_t>(wide >> 32), static_cast<std::uint32_t>(wide))
        .end();
    EXPECT_TRUE(hud::scan_task(memory.rdram(), list_at, nullptr, two_views));
}

} // namespace hud_anchoring_test
