/*
 * Turns one captured frame into numbers that can be compared: a cursor row, or a grid of mean
 * luma. The functions keep no state and do not check the image, so callers must have
 * Image::valid() confirmed first. Coordinates are scaled in 64-bit integers, multiplying before
 * dividing, so the same fractions of the screen are used at any capture size.
 */
#include "diag/latency_image.h"

#include <algorithm>
#include <cmath>

namespace zanth::latency {

bool Image::valid() const {
    // The widening keeps 4 * width from wrapping for a huge width; 320 pixels need a stride of at
    // least 1280.
    return pixels != nullptr && width > 0 && height > 0 && static_cast<std::uint64_t>(stride) >= 4ull * width;
}

bool is_gold(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const int r = red, g = green, b = blue;
    // (255, 200, 60) passes the first range and (150, 80, 20) the second. (180, 120, 110) is
    // within the first one's limits but fails, as red exceeds blue by only 70.
    return (r >= 171 && g >= 111 && b <= 119 && r - b > 80) || (b < 40 && r > 140 && g > 45 && g < 100);
}

double find_cursor(const Image& image) {
    const std::uint64_t w = image.width, h = image.height;
    const std::uint64_t first_row = h * 30 / 100, end_row = h * 80 / 100;
    const std::uint64_t first_column = w * 30 / 100, end_column = w * 70 / 100;
    // At 320 pixels this is 2, so a row needs at least 3 gold pixels to belong to a bar.
    const std::uint64_t bar_count = w * 3 / 640 + 1;

    std::uint64_t best_sum = 0, best_first = 0, best_end = 0;
    std::uint64_t run_sum = 0, run_first = 0;
    bool in_run = false;
    // The extra pass at end_row reads no pixels and counts 0, which closes a bar that reaches the
    // last row searched.
    for (std::uint64_t y = first_row; y <= end_row; ++y) {
        std::uint64_t count = 0;
        if (y < end_row) {
            const std::uint8_t* row = image.pixels + y * image.stride;
            for (std::uint64_t x = first_column; x < end_column; ++x) {
                const std::uint8_t* p = row + 4 * x;
                if (is_gold(p[2], p[1], p[0])) ++count;
            }
        }
        if (count > bar_count) {
            if (!in_run) {
                in_run = true;
                run_sum = 0;
                run_first = y - first_row;
            }
            run_sum += count;
        } else if (in_run) {
            in_run = false;
            // The run with the most gold pixels wins, not the tallest; on a tie the upper one
            // stays.
            if (run_sum > best_sum) {
                best_sum = run_sum;
                best_first = run_first;
                best_end = y - first_row;
            }
        }
    }
    // At 320 pixels wide, a run of fewer than 20 gold pixels in total is taken as stray colour.
    if (best_sum == 0 || best_sum < w * 40 / 640) return -1.0;
    // best_end is one past the last row. At height 240 the search starts at row 72, so a run from
    // 10 to 20 has its middle at 87 and gives 0.3625.
    return static_cast<double>((best_first + best_end) / 2 + first_row) / static_cast<double>(h);
}

std::vector<double> luma_grid(const Image& image) {
    std::vector<double> sums(grid_columns * grid_rows, 0.0);
    std::vector<std::uint32_t> counts(sums.size(), 0);
    const std::uint64_t w = image.width, h = image.height;
    for (std::uint64_t y = 0; y < h; y += 2) {
        const std::uint8_t* row = image.pixels + y * image.stride;
        // The division by h must come before the factor of 32, so that the result is the start of
        // a grid row: at height 240, y = 50 gives 5 * 32 = 160.
        const std::uint64_t cell_row = y * grid_rows / h * grid_columns;
        for (std::uint64_t x = 0; x < w; x += 2) {
            const std::uint8_t* p = row + 4 * x;
            const std::uint64_t cell = cell_row + x * grid_columns / w;
            sums[cell] += 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
            ++counts[cell];
        }
    }
    // An image smaller than the grid leaves cells without samples; they stay 0 instead of being
    // divided by 0.
    for (std::size_t k = 0; k < sums.size(); ++k)
        if (counts[k] != 0) sums[k] /= counts[k];
    return sums;
}

// Takes the largest cell rather than a mean, so a change in one small spot is not diluted by a
// still picture.
double max_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double largest = 0.0;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) largest = std::max(largest, std::fabs(a[k] - b[k]));
    return largest;
}

} // namespace zanth::latency
