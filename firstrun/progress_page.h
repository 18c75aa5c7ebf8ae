// The progress block of the building page: the build's stages with their state, a bar,
// the percentage and the time since the page started.
#pragma once

#include "firstrun/ui_window.h"

#include <string>

namespace zanth::ui {

// "m:ss" of whole seconds (7 gives "0:07", 754 gives "12:34").
std::string format_elapsed(double seconds);

// The label of stage row `row` (0..7) as the page shows it for the progress read so far.
std::string progress_row_label(int row, int stage, int done, int total);

// Draws the block from y0; reads the page's progress record once per field.
void draw_progress(Window& window, const Page& page, int y0, double now);

} // namespace zanth::ui
