// Drawing of a first-run page: every frame is drawn anew from the page with filled
// rectangles (background, accent bar, text in the built-in font, buttons), in layout units
// that the window's out_scale turns into pixels.
#pragma once

#include "firstrun/bitmap_font.h"
#include "firstrun/ui_window.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::ui {

struct Colour {
    uint8_t r, g, b;
};

namespace palette {
inline constexpr Colour background{20, 22, 27};
inline constexpr Colour accent{242, 161, 44};
inline constexpr Colour text{233, 236, 242};
inline constexpr Colour line{58, 65, 80};
inline constexpr Colour dim{154, 164, 181};
inline constexpr Colour red{255, 107, 107};
inline constexpr Colour green{76, 195, 138};
inline constexpr Colour primary_label{26, 20, 8};
inline constexpr Colour track{44, 50, 63}; // empty progress bar, the last stage's waiting dot
} // namespace palette

inline constexpr int text_left = 40;
inline constexpr int wrap_units = 780;
inline constexpr int heading_y = 44;
inline constexpr int hint_y = 484;
inline constexpr int button_row_y = 516;
inline constexpr int button_height = 44;

// The heading's colour for a page kind.
Colour kind_colour(uint32_t kind);

// Fills a rectangle given in layout units, snapped to whole pixels.
void fill_rect(Window& window, double x, double y, double w, double h, Colour colour);

// One glyph of the built-in font, drawn with one batched fill.
void draw_glyph(Window& window, int index, double x, double y, int pixel, Colour colour);

// One line of text, no wrapping, drawn with one batched fill.
void draw_text(Window& window, double x, double y, int pixel, Colour colour, std::string_view text);

// The lines a wrapped block shows: the text wrapped to the block's width, at most
// `max_lines` of them, the last one ending in " ..." when lines were left out.
std::vector<std::string> wrapped_lines(std::string_view text, int pixel, int max_lines);

// Draws a wrapped block at x 40 from y; returns the y below its last line.
int draw_wrapped(Window& window, int y, int pixel, Colour colour, std::string_view text, int max_lines);

// Draws the buttons right-aligned on the row at y and rebuilds the window's hit areas.
void draw_buttons(Window& window, const Page& page, int y);

// Draws the whole frame of the page; `now` feeds the progress block's elapsed time.
void draw_page(Window& window, const Page& page, double now);

} // namespace zanth::ui
