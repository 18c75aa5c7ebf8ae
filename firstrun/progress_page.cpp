/*
 * Draws the stage list, bar, percentage and elapsed time from a progress record that a build may
 * be changing meanwhile. draw_progress loads the stage, counts and failure kind once and uses
 * those values for all rows, so the rows of one frame agree with each other. The fraction comes
 * from the record itself.
 */
#include "firstrun/progress_page.h"

#include "firstrun/build_progress.h"
#include "firstrun/build_stages.h"
#include "firstrun/page_draw.h"

#include <cstdio>

namespace zanth::ui {

std::string format_elapsed(double seconds) {
    // Zero, negative and NaN times all become 0. Minutes do not roll over into hours: 3725 seconds
    // gives "62:05".
    long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::string progress_row_label(int row, int stage, int done, int total) {
    if (row >= firstrun::stage_finished) return "Done: starting the game";
    std::string label(firstrun::stage_label(static_cast<unsigned>(row)));
    // Only rows 4 and 5 carry a count, and only while current; the total test keeps out "0 of 0".
    if ((row == 4 || row == 5) && row == stage && total > 0) {
        label += "  (" + std::to_string(done) + " of " + std::to_string(total) + ")";
    }
    return label;
}

void draw_progress(Window& window, const Page& page, int y0, double now) {
    const firstrun::BuildProgress& progress = *page.progress;
    int s = progress.stage.load();
    int done = progress.done.load();
    int total = progress.total.load();
    int failure = progress.failure_kind.load();
    double t = firstrun::progress_fraction(progress);

    for (int i = 0; i <= firstrun::stage_finished; ++i) {
        int y = y0 + 28 * i;
        int icon = glyph_dot;
        Colour icon_colour = palette::dim;
        Colour label_colour = palette::dim;
        // At stage 3, rows 0 to 2 get a tick, row 3 the arrow and the later ones a dot. From
        // stage_finished on, the last row is ticked too and no arrow is left. A negative stage
        // leaves only dots.
        if (s >= 0 && (s >= firstrun::stage_finished || i < s)) {
            icon = glyph_tick;
            icon_colour = palette::green;
            label_colour = palette::text;
        } else if (i == s) {
            icon = glyph_arrow;
            icon_colour = palette::accent;
            label_colour = palette::text;
        } else if (i == firstrun::stage_finished) {
            icon_colour = palette::track;
        }
        draw_glyph(window, icon, 40, y + 2, 2, icon_colour);
        draw_text(window, 76, y, 2, label_colour, progress_row_label(i, s, done, total));
    }

    int yb = y0 + 224;
    fill_rect(window, 40, yb + 14, 690, 20, palette::track);
    fill_rect(window, 40, yb + 14, static_cast<int>(690 * t), 20,
              failure != 0 ? palette::red : palette::accent);
    // The frame goes on after the fill so that the bar cannot cover it; the right edge is at 40 +
    // 690 - 2 = 728.
    fill_rect(window, 40, yb + 14, 690, 2, palette::line);
    fill_rect(window, 40, yb + 32, 690, 2, palette::line);
    fill_rect(window, 40, yb + 14, 2, 20, palette::line);
    fill_rect(window, 728, yb + 14, 2, 20, palette::line);

    char percent[16];
    // Truncated, not rounded: 0.999 shows 99%, so 100% appears only once the fraction reaches 1.
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(t * 100));
    draw_text(window, 744, yb + 17, 2, palette::text, percent);
    draw_text(window, 40, yb + 50, 2, palette::dim, "Elapsed " + format_elapsed(now - window.page_started));
}

} // namespace zanth::ui
