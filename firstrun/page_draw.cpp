/*
 * Draws a page from top to bottom: each block of text returns the y where the next one starts, and
 * the hint and buttons sit at fixed heights. Text and glyphs are first collected as rectangles in
 * layout units, then snapped to pixels and filled in one call. Drawing the buttons also rebuilds
 * the hit areas, so these match the last frame drawn. The frame is not presented here.
 */
#include "firstrun/page_draw.h"

#include "firstrun/progress_page.h"
#include "firstrun/text_wrap.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace zanth::ui {

namespace {

// Rounds the edges rather than the width, so rectangles that touch in layout units also touch in
// pixels. At scale 1.5, 1 to 2 becomes pixels 2 to 3 and 2 to 3 becomes 3 to 5: the widths differ,
// but there is no gap.
SDL_Rect snap(const Window& window, const LayoutRect& rect) {
    double s = window.out_scale;
    auto near = [](double v) { return static_cast<int>(std::lround(v)); };
    int left = near(rect.x0 * s);
    int top = near(rect.y0 * s);
    return SDL_Rect{left, top, near(rect.x1 * s) - left, near(rect.y1 * s) - top};
}

void set_colour(Window& window, Colour colour) {
    SDL_SetRenderDrawColor(window.renderer, colour.r, colour.g, colour.b, 255);
}

struct ButtonStyle {
    Colour fill;
    Colour label;
    bool border;
};

// Active is tested before hovered because a pressed button is hovered as well.
ButtonStyle button_style(const Button& button, bool active, bool hovered) {
    if (button.primary) {
        Colour fill = active ? Colour{200, 130, 28} : hovered ? Colour{255, 180, 69} : palette::accent;
        return {fill, palette::primary_label, false};
    }
    Colour fill = active ? Colour{26, 29, 37} : hovered ? Colour{45, 51, 65} : Colour{34, 38, 48};
    return {fill, palette::text, true};
}

void fill_batch(Window& window, const std::vector<LayoutRect>& rects, Colour colour) {
    if (rects.empty()) return;
    std::vector<SDL_Rect> pixels;
    pixels.reserve(rects.size());
    for (const LayoutRect& rect : rects) pixels.push_back(snap(window, rect));
    set_colour(window, colour);
    SDL_RenderFillRects(window.renderer, pixels.data(), static_cast<int>(pixels.size()));
}

} // namespace

Colour kind_colour(uint32_t kind) {
    switch (kind) {
    case kind_orange:
        return palette::accent;
    case kind_red:
        return palette::red;
    case kind_green:
        return palette::green;
    default:
        return palette::text;
    }
}

void fill_rect(Window& window, double x, double y, double w, double h, Colour colour) {
    SDL_Rect rect = snap(window, {x, y, x + w, y + h});
    set_colour(window, colour);
    SDL_RenderFillRect(window.renderer, &rect);
}

void draw_glyph(Window& window, int index, double x, double y, int pixel, Colour colour) {
    std::vector<LayoutRect> rects;
    glyph_rects(index, x, y, pixel, rects);
    fill_batch(window, rects, colour);
}

void draw_text(Window& window, double x, double y, int pixel, Colour colour, std::string_view text) {
    std::vector<LayoutRect> rects;
    text_rects(x, y, pixel, text, rects);
    fill_batch(window, rects, colour);
}

// A larger pixel size leaves fewer columns in the same width. A limit of zero or less gives no
// lines at all. The " ..." is added after wrapping, so that line can be four characters longer
// than the wrap width.
std::vector<std::string> wrapped_lines(std::string_view text, int pixel, int max_lines) {
    std::vector<std::string> lines = wrap_text(text, wrap_units / (cell_width * pixel));
    size_t shown = static_cast<size_t>(std::max(max_lines, 0));
    if (lines.size() > shown) {
        lines.resize(shown);
        if (!lines.empty()) lines.back() += " ...";
    }
    return lines;
}

int draw_wrapped(Window& window, int y, int pixel, Colour colour, std::string_view text, int max_lines) {
    std::vector<std::string> lines = wrapped_lines(text, pixel, max_lines);
    int step = line_height * pixel;
    for (size_t i = 0; i < lines.size(); ++i) {
        draw_text(window, text_left, y + step * static_cast<int>(i), pixel, colour, lines[i]);
    }
    return y + step * static_cast<int>(lines.size());
}

// The total includes a gap of 16 after the last button, so the row ends at 836 - 16 = 820, the
// right edge of the text block. Labels of 4 and 6 characters give widths 96 and 120, a total of
// 248 and a start at 588; the second button covers 700 to 820.
void draw_buttons(Window& window, const Page& page, int y) {
    window.hit_areas.clear();
    int total = 0;
    for (const Button& button : page.buttons)
        total += 12 * static_cast<int>(utf8_length(button.label)) + 48 + 16;
    int x = 836 - total;
    for (size_t i = 0; i < page.buttons.size(); ++i) {
        const Button& button = page.buttons[i];
        int index = static_cast<int>(i);
        int width = 12 * static_cast<int>(utf8_length(button.label)) + 48;
        window.hit_areas.push_back({button, static_cast<double>(x), static_cast<double>(y),
                                    static_cast<double>(width), static_cast<double>(button_height)});
        // A pressed button looks active only while the pointer is still on it.
        bool active = window.hover == index && window.pressed == index;
        bool hovered = window.hover == index;
        ButtonStyle style = button_style(button, active, hovered);
        fill_rect(window, x, y, width, button_height, style.fill);
        if (style.border) {
            fill_rect(window, x, y, width, 2, palette::line);
            fill_rect(window, x, y + 42, width, 2, palette::line);
            fill_rect(window, x, y, 2, 44, palette::line);
            fill_rect(window, x + width - 2, y, 2, 44, palette::line);
        }
        draw_text(window, x + 24, y + 15, 2, style.label, button.label);
        if (window.focus == index) {
            // The focus frame lies outside the button with a gap of 2 units, so it shows together
            // with the border.
            fill_rect(window, x - 4, y - 4, width + 8, 2, palette::text);
            fill_rect(window, x - 4, y + 46, width + 8, 2, palette::text);
            fill_rect(window, x - 4, y - 4, 2, 52, palette::text);
            fill_rect(window, x + width + 2, y - 4, 2, 52, palette::text);
        }
        x += width + 16;
    }
}

void draw_page(Window& window, const Page& page, double now) {
    set_colour(window, palette::background);
    SDL_RenderClear(window.renderer);
    Colour heading = kind_colour(page.kind);
    // A plain page has a heading in the text colour, so its bar takes the accent colour instead.
    fill_rect(window, 0, 0, layout_width, 6, page.kind == kind_plain ? palette::accent : heading);

    int y = draw_wrapped(window, heading_y, 3, heading, page.title, 2) + 18;
    // The text area ends higher when there is a hint, to keep clear of the hint's line at 484.
    int bottom = page.hint.empty() ? 496 : 474;

    if (page.progress != nullptr) {
        if (!page.text.empty()) y = draw_wrapped(window, y, 2, palette::text, page.text, 3) + 14;
        draw_progress(window, page, y, now);
    } else {
        if (!page.text.empty()) {
            int l = (bottom - y) / 22;
            // Lines are counted at 22 units each. Five are given up when a detail block follows,
            // but the text keeps at least three: from y 110 to 496 there is room for 17, or 12
            // with detail.
            int most = page.detail.empty() ? std::max(l, 1) : std::max(std::max(l, 8) - 5, 3);
            y = draw_wrapped(window, y, 2, palette::text, page.text, most) + 14;
        }
        if (!page.detail.empty()) {
            // Long text can leave little or even negative room, so the rule is at least 1 unit
            // high and the detail gets at least one line.
            int r = bottom - y;
            fill_rect(window, 28, y - 4, 3, r < 2 ? 1 : r, palette::line);
            draw_wrapped(window, y, 2, palette::dim, page.detail, std::max(r / 22, 1));
        }
    }
    if (!page.hint.empty()) draw_text(window, text_left, hint_y, 2, palette::dim, page.hint);
    draw_buttons(window, page, button_row_y);
}

} // namespace zanth::ui
