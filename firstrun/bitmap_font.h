// The first-run window's built-in font: 5 x 9 pixel glyphs (7 rows plus 2 for descenders)
// for printable ASCII and the build stages' icons, drawn as filled rectangles.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace zanth::ui {

inline constexpr int glyph_columns = 5;
inline constexpr int glyph_rows = 9;
inline constexpr int cell_width = 6;   // font pixels per character, spacing included
inline constexpr int line_height = 11; // font pixels per text line, spacing included
inline constexpr int glyph_count = 99;

// Glyph indexes past printable ASCII (which sits at code - 32).
inline constexpr int glyph_tick = 95;
inline constexpr int glyph_arrow = 96;
inline constexpr int glyph_dot = 97;
inline constexpr int glyph_cross = 98;
inline constexpr int glyph_question = '?' - 32;

// A rectangle in layout units, from (x0, y0) to (x1, y1).
struct LayoutRect {
    double x0, y0, x1, y1;
};

using GlyphBitmap = std::array<std::array<bool, glyph_columns>, glyph_rows>;

// The pattern text a glyph is built from: rows split by "/", "#" lit.
std::string_view glyph_pattern(int index);

// The lit pixels of a glyph; the table is built once, on first use.
const GlyphBitmap& glyph_bitmap(int index);

// Appends one rectangle per run of lit pixels in each row of the glyph, each font pixel
// being `pixel` units square, with the glyph's top left at (x, y).
void glyph_rects(int index, double x, double y, int pixel, std::vector<LayoutRect>& out);

// Characters of a UTF-8 text: the bytes that are not continuation bytes.
size_t utf8_length(std::string_view text);

// Appends the rectangles of one line of text. Bytes outside printable ASCII show as one
// "?" per character (the continuation bytes of a UTF-8 sequence are skipped).
void text_rects(double x, double y, int pixel, std::string_view text, std::vector<LayoutRect>& out);

} // namespace zanth::ui
