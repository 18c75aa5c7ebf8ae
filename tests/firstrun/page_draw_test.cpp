/*
 * Draws pages, button rows and the build's stage list onto an in-memory surface and checks the
 * result through hit areas, returned y positions and single pixels. The pixel positions are worked
 * out by hand from the layout and the font, so a change to a margin, a line height or a glyph
 * moves them and the numbers here must follow. State such as focus, hover or the build stage is
 * set directly before a draw, and each draw is expected to show just the state it finds. The last
 * tests check the row labels and the elapsed time as plain strings.
 */
#include "firstrun/build_progress.h"
#include "firstrun/page_draw.h"
#include "firstrun/progress_page.h"
#include "surface_window.h"

#include <gtest/gtest.h>

namespace zanth::ui {
namespace page_draw_test {

using test::same_colour;
using test::SurfaceWindow;

void expect_area(const HitArea& area, double x, double y, double w, double h) {
    EXPECT_DOUBLE_EQ(area.x, x);
    EXPECT_DOUBLE_EQ(area.y, y);
    EXPECT_DOUBLE_EQ(area.w, w);
    EXPECT_DOUBLE_EQ(area.h, h);
}

// The widths fit 48 plus 12 per character: 108 for "Retry", 96 for "Quit". Laid out back from 820,
// Quit starts at 724 and Retry ends at 708, a gap of 16 before it.
TEST(PageDraw, ButtonsLieRightAlignedWithTheirWidthsFromTheLabels) {
    SurfaceWindow surface;
    ASSERT_TRUE(surface.ready());
    Page page("p", "Title", kind_plain, "");
    page.buttons = {{"retry", "Retry", true}, {"quit", "Quit", false}};
    draw_buttons(surface.window, page, button_row_y);
    ASSERT_EQ(surface.window.hit_areas.size(), 2u);
    expect_area(surface.window.hit_areas[0], 600, 516, 108, 44);
    expect_area(surface.window.hit_areas[1], 724, 516, 96, 44);
    EXPECT_EQ(surface.window.hit_areas[0].button.id, "retry");

    // The last button always ends at 820: "Cancel" is 6 characters, 120 units wide.
    page.buttons = {{"cancel", "Cancel", false}};
    // A new draw replaces the hit areas instead of adding to them, so a single one remains.
    draw_buttons(surface.window, page, button_row_y);
    ASSERT_EQ(surface.window.hit_areas.size(), 1u);
    expect_area(surface.window.hit_areas[0], 700, 516, 120, 44);
}

TEST(PageDraw, ButtonColoursFollowPrimaryHoverAndFocus) {
    SurfaceWindow surface;
    ASSERT_TRUE(surface.ready());
    Page page("p", "Title", kind_plain, "");
    page.buttons = {{"retry", "Retry", true}, {"quit", "Quit", false}};
    // Focus, hover and pressed hold button indices. The ring lies outside the button: x 721 is 3
    // left of Quit at 724, and x 597 is 3 left of Retry at 600.
    surface.window.focus = 1;
    draw_page(surface.window, page, 0.0);
    EXPECT_TRUE(same_colour(surface.pixel(604, 520), palette::accent));     // primary fill
    EXPECT_TRUE(same_colour(surface.pixel(730, 530), Colour{34, 38, 48}));  // plain fill
    EXPECT_TRUE(same_colour(surface.pixel(725, 517), palette::line));       // its border
    EXPECT_TRUE(same_colour(surface.pixel(721, 540), palette::text));       // focus ring
    EXPECT_TRUE(same_colour(surface.pixel(597, 540), palette::background)); // no ring on the other

    // With hover and press both on Retry the darker fill shows; once pressed is -1, for no button,
    // hover alone gives the lighter one.
    surface.window.hover = 0;
    surface.window.pressed = 0;
    surface.window.focus = 0;
    draw_page(surface.window, page, 0.0);
    EXPECT_TRUE(same_colour(surface.pixel(604, 520), Colour{200, 130, 28})); // active primary
    EXPECT_TRUE(same_colour(surface.pixel(597, 540), palette::text));
    surface.window.pressed = -1;
    draw_page(surface.window, page, 0.0);
    EXPECT_TRUE(same_colour(surface.pixel(604, 520), Colour{255, 180, 69})); // hovered primary
}

TEST(PageDraw, AccentBarAndHeadingTakeTheKindColour) {
    SurfaceWindow surface;
    ASSERT_TRUE(surface.ready());
    struct Case {
        uint32_t kind;
        Colour bar;
    };
    // Plain and orange share the accent colour, and 9, which is none of the named kinds, gets the
    // text colour. The pixel at y 10 shows that the bar has ended by then.
    for (Case c : {Case{kind_plain, palette::accent}, Case{kind_orange, palette::accent},
                   Case{kind_red, palette::red}, Case{kind_green, palette::green}, Case{9, palette::text}}) {
        Page page("p", "I", c.kind, "");
        draw_page(surface.window, page, 0.0);
        EXPECT_TRUE(same_colour(surface.pixel(5, 3), c.bar)) << c.kind;
        EXPECT_TRUE(same_colour(surface.pixel(5, 10), palette::background)) << c.kind;
        // "I" at (40, 44) in pixel size 3: its top bar spans x 43..51.
        EXPECT_TRUE(same_colour(surface.pixel(45, 45), kind_colour(c.kind))) << c.kind;
    }
}

TEST(PageDraw, WrappedBlocksShowAtMostTheirLinesAndMarkWhatIsLeftOut) {
    std::string title =
        "A title that is long enough to need three lines at the heading size, which holds only "
        "forty-three characters on each of its lines";
    // The title needs more than two lines, so the second one is the last shown and ends in the
    // mark; text that fits carries none.
    std::vector<std::string> lines = wrapped_lines(title, 3, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 4), " ...");
    EXPECT_EQ(wrapped_lines("short", 3, 2), (std::vector<std::string>{"short"}));

    SurfaceWindow surface;
    ASSERT_TRUE(surface.ready());
    // The result is the y below the drawn lines, at 11 per unit of pixel size: two title lines of
    // 33, or three text lines of 22. A limit of 8 lines reserves no extra room.
    EXPECT_EQ(draw_wrapped(surface.window, 44, 3, palette::text, title, 2), 44 + 66);
    EXPECT_EQ(draw_wrapped(surface.window, 100, 2, palette::text, "one\ntwo\nthree", 8), 100 + 66);
}

TEST(PageDraw, HintAndDetailBlockAreDrawnInTheirPlaces) {
    SurfaceWindow surface;
    ASSERT_TRUE(surface.ready());
    Page page("p", "Title", kind_red, "Main text");
    page.detail = "Detail";
    page.hint = "Hint";
    draw_page(surface.window, page, 0.0);
    // Title ends at 44 + 33; the text starts 18 below, the detail 22 + 14 below that with its bar at x 28.
    int detail_y = 44 + 33 + 18 + 22 + 14;
    EXPECT_TRUE(same_colour(surface.pixel(29, detail_y), palette::line));
    // The bar starts 4 above the detail and is as high as the room down to the hint's line.
    EXPECT_TRUE(same_colour(surface.pixel(29, 469), palette::line));
    EXPECT_TRUE(same_colour(surface.pixel(29, 470), palette::background));
    // "D" of the detail, top-left pixel, in the dim colour; "H" of the hint at (40, 484).
    EXPECT_TRUE(same_colour(surface.pixel(40, detail_y), palette::dim));
    EXPECT_TRUE(same_colour(surface.pixel(40, 484), palette::dim));
}

// Draws the stage list from a BuildProgress that the test changes between draws, then reads one
// pixel per row icon and one of the bar, which lies below the eight rows of 28.
class ProgressDraw : public ::testing::Test {
protected:
    // Icon pixel that the tick, the arrow and the dot all light (font row 3, column 2).
    Colour icon(int row) { return surface.pixel(44, y0 + 28 * row + 8); }
    Colour bar() { return surface.pixel(60, y0 + 224 + 24); }
    // The page holds a pointer to `progress`, so each call shows the values set just before it.
    void draw() {
        Page page("building", "Building", kind_plain, "");
        page.progress = &progress;
        draw_progress(surface.window, page, y0, surface.window.page_started + 754.5);
    }

    SurfaceWindow surface;
    firstrun::BuildProgress progress;
    int y0 = 100;
};

TEST_F(ProgressDraw, RowsShowFinishedRunningAndWaitingStages) {
    ASSERT_TRUE(surface.ready());
    draw();
    for (int row = 0; row < 7; ++row) EXPECT_TRUE(same_colour(icon(row), palette::dim)) << row;
    // Row 7, the closing row, has the track colour while it waits, so the loops over waiting rows
    // stop before it.
    EXPECT_TRUE(same_colour(icon(7), palette::track));
    EXPECT_TRUE(same_colour(bar(), palette::track));

    progress.stage = 4;
    progress.done = 120;
    progress.total = 480;
    draw();
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(same_colour(icon(row), palette::green)) << row;
    EXPECT_TRUE(same_colour(icon(4), palette::accent));
    for (int row = 5; row < 7; ++row) EXPECT_TRUE(same_colour(icon(row), palette::dim)) << row;
    EXPECT_TRUE(same_colour(bar(), palette::accent));

    // A failure turns the bar red but leaves the stage it stopped at marked as running.
    progress.failure_kind = 1;
    draw();
    EXPECT_TRUE(same_colour(bar(), palette::red));
    EXPECT_TRUE(same_colour(icon(4), palette::accent));

    progress.failure_kind = 0;
    // At stage 7 all eight rows are green and the bar reaches its right end, though done and total
    // still say 120 of 480.
    progress.stage = 7;
    draw();
    for (int row = 0; row < 8; ++row) EXPECT_TRUE(same_colour(icon(row), palette::green)) << row;
    EXPECT_TRUE(same_colour(surface.pixel(727, y0 + 224 + 24), palette::accent)); // full bar
}

// A count shows on the compile rows 4 and 5 while their own stage runs and the total is not 0. Row
// 4 therefore drops its 3 of 3 once stage 5 runs, and row 2 shows none.
TEST(ProgressTexts, RowLabelsCountTheCompileJobs) {
    EXPECT_EQ(progress_row_label(4, 4, 120, 480), "Compile the game code  (120 of 480)");
    EXPECT_EQ(progress_row_label(5, 5, 1, 3), "Compile the glue and audio code  (1 of 3)");
    EXPECT_EQ(progress_row_label(4, 4, 0, 0), "Compile the game code");
    EXPECT_EQ(progress_row_label(4, 5, 3, 3), "Compile the game code");
    EXPECT_EQ(progress_row_label(2, 2, 1, 4), "Translate the game code");
    EXPECT_EQ(progress_row_label(7, 3, 0, 0), "Done: starting the game");
}

// Fractions are cut, not rounded, minutes run past 59 without turning into hours, and negative
// time counts as 0.
TEST(ProgressTexts, ElapsedTimeIsMinutesAndSeconds) {
    EXPECT_EQ(format_elapsed(0), "0:00");
    EXPECT_EQ(format_elapsed(7.9), "0:07");
    EXPECT_EQ(format_elapsed(754), "12:34");
    EXPECT_EQ(format_elapsed(6000), "100:00");
    EXPECT_EQ(format_elapsed(-3), "0:00");
}

} // namespace page_draw_test
} // namespace zanth::ui
