// A rectangle of the console's rasteriser in 10.2 fixed point (quarter pixels): scissors, rectangles,
// drawn areas and tile regions. The right and bottom edges are inclusive coordinates of the console's
// rectangle commands, so a rectangle 320 pixels wide from 0 is {0, 0, 1280, 960}.
#pragma once

#include <cstdint>

namespace Lumara {

struct FixedRect {
    int32_t ulx = INT32_MAX;
    int32_t uly = INT32_MAX;
    int32_t lrx = INT32_MIN;
    int32_t lry = INT32_MIN;

    // The empty rectangle, neutral under merge.
    FixedRect() = default;
    FixedRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) : ulx(x0), uly(y0), lrx(x1), lry(y1) {}

    static FixedRect makeEmpty() { return FixedRect(); }
    void reset() { *this = FixedRect(); }

    // The right edge left of the left edge, or the bottom above the top; zero width is not empty.
    bool isEmpty() const { return lrx < ulx || lry < uly; }
    // Empty, or of zero width or height.
    bool isNull() const { return isEmpty() || lrx == ulx || lry == uly; }

    // Grows to the union; no emptiness test, the empty value being neutral.
    void merge(const FixedRect& other);
    // Empty when either is empty; otherwise the overlap, which may itself be empty.
    FixedRect intersection(const FixedRect& other) const;
    // A quarter-pixel point, edges included; never inside an empty rectangle.
    bool contains(int32_t x, int32_t y) const;
    // Whether every edge of other lies within this one (no emptiness test).
    bool fullyContains(const FixedRect& other) const;

    // Pixel edges: the quarter-pixel value rounded down (ceil 0) or up (ceil 1).
    int32_t left(int32_t ceil) const { return pixelEdge(ulx, ceil); }
    int32_t top(int32_t ceil) const { return pixelEdge(uly, ceil); }
    int32_t right(int32_t ceil) const { return pixelEdge(lrx, ceil); }
    int32_t bottom(int32_t ceil) const { return pixelEdge(lry, ceil); }
    int32_t width(int32_t ceilLeft, int32_t ceilRight) const { return right(ceilRight) - left(ceilLeft); }
    int32_t height(int32_t ceilTop, int32_t ceilBottom) const { return bottom(ceilBottom) - top(ceilTop); }

    // The rectangle at another resolution in whole pixels, covering at least the scaled area: left and
    // top scaled and rounded down, right and bottom rounded up, each back in quarter pixels. Values
    // beyond the 32-bit range are held at its ends.
    FixedRect scaled(float scaleX, float scaleY) const;

    bool operator==(const FixedRect&) const = default;

private:
    // Widened so that the rounding step cannot overflow at the ends of the range.
    static int32_t pixelEdge(int32_t edge, int32_t ceil) {
        return static_cast<int32_t>((int64_t{edge} + 3 * int64_t{ceil}) >> 2);
    }
};

} // namespace Lumara
