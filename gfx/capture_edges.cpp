/*
 * Reduces each frame to the luma of two strip pairs, the left and right columns and the top and
 * bottom rows, and compares them with the strips kept from the frame before. `add_frame` adds the
 * differences to running totals and maxima and then keeps the new strips, so N frames of one size
 * give N - 1 comparisons. `finish` turns the totals into means and clears everything. A size
 * change drops the strips and the sums gathered so far.
 */
#include "gfx/capture_edges.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zanth::capture {

namespace {

std::uint8_t luma(const std::uint8_t* bgra) {
    // The weights add up to 256, so white stays 255 after the shift.
    return static_cast<std::uint8_t>((29u * bgra[0] + 150u * bgra[1] + 77u * bgra[2]) >> 8);
}

// A measurement of a single frame has compared nothing and reports 0.
double mean_of(double total, int count) {
    return count == 0 ? 0.0 : total / count;
}

// How much the 2 * `lines` lines of a band pair changed since the last frame: each line's mean
// absolute luma change over its `length` samples (line i's sample k at i * line_step + k * sample_step),
// the mean of the first and of the second band, and the first line with the largest change.
struct BandChanges {
    double first = 0, second = 0, max = 0;
    // Counts through both bands, 0 to 2 * `lines` - 1, and stays 0 when nothing changed.
    std::uint32_t max_line = 0;
};

// With two lines per band and line changes of 1, 3, 0 and 8, `first` is 2, `second` is 4, `max` is
// 8 and `max_line` is 3.
BandChanges compare_bands(const std::vector<std::uint8_t>& now, const std::vector<std::uint8_t>& before,
                          std::uint32_t lines, std::uint32_t length, std::size_t line_step,
                          std::size_t sample_step) {
    BandChanges changes;
    double sums[2] = {0, 0};
    for (std::uint32_t i = 0; i < 2 * lines; ++i) {
        double total = 0;
        for (std::uint32_t k = 0; k < length; ++k) {
            const std::size_t at = i * line_step + k * sample_step;
            // Bytes widen to int before the subtraction, so a darker sample gives a negative
            // difference and not a wrapped one.
            total += std::abs(now[at] - before[at]);
        }
        const double change = total / length;
        if (change > changes.max) {
            changes.max = change;
            changes.max_line = i;
        }
        sums[i < lines ? 0 : 1] += change;
    }
    changes.first = sums[0] / lines;
    changes.second = sums[1] / lines;
    return changes;
}

} // namespace

void EdgesMeasurement::reset(std::uint32_t width, std::uint32_t height) {
    const bool fresh = width_ == 0;
    const int images = images_;
    *this = EdgesMeasurement{};
    // The image count outlives a size change, so the limit holds for the whole measurement.
    if (!fresh) images_ = images;
    width_ = width;
    height_ = height;
    // A band is a 24th of the side, 53 columns for a width of 1280, and at least one line for tiny
    // images.
    columns_ = std::max<std::uint32_t>(1, width / 24);
    rows_ = std::max<std::uint32_t>(1, height / 24);
}

void EdgesMeasurement::add_frame(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t pitch) {
    // An empty frame leaves the kept strips alone and would otherwise make `compare_bands` divide
    // by zero.
    if (width == 0 || height == 0) return;
    if (width_ == 0 || width != width_ || height != height_) reset(width, height);
    const std::uint32_t band = columns_;
    // Maps a strip index to its picture column. With width 1280 and band 53, index 52 is column
    // 52, index 53 is column 1227 and index 105 is column 1279.
    const auto column_of = [&](std::uint32_t i) { return i < band ? i : width - 2 * band + i; };
    const auto row_of = [&](std::uint32_t i) { return i < rows_ ? i : height - 2 * rows_ + i; };

    std::vector<std::uint8_t> columns(static_cast<std::size_t>(height) * 2 * band);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Rows are found by `pitch`, which may be larger than the pixels' 4 * width bytes.
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * pitch;
        for (std::uint32_t i = 0; i < 2 * band; ++i) {
            columns[static_cast<std::size_t>(y) * 2 * band + i] = luma(row + 4 * column_of(i));
        }
    }
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(2) * rows_ * width);
    for (std::uint32_t i = 0; i < 2 * rows_; ++i) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(row_of(i)) * pitch;
        for (std::uint32_t x = 0; x < width; ++x) rows[static_cast<std::size_t>(i) * width + x] = luma(row + 4 * x);
    }

    if (have_rows_) {
        const BandChanges changes = compare_bands(rows, row_band_, rows_, width, width, 1);
        if (changes.max > row_max_) {
            row_max_ = changes.max;
            // The strip index becomes a picture row for the reply.
            row_y_ = static_cast<int>(row_of(changes.max_line));
        }
        top_max_ = std::max(top_max_, changes.first);
        bottom_max_ = std::max(bottom_max_, changes.second);
        top_total_ += changes.first;
        bottom_total_ += changes.second;
    }
    // Replaced only after the comparison, which needs the previous strip.
    row_band_ = std::move(rows);
    have_rows_ = true;

    if (have_columns_) {
        // Columns are stored row by row, so neighbouring lines are 1 apart and a line's samples 2
        // * `band` apart.
        const BandChanges changes = compare_bands(columns, column_band_, band, height, 1, 2 * band);
        if (changes.max > column_max_) {
            column_max_ = changes.max;
            column_x_ = static_cast<int>(column_of(changes.max_line));
        }
        left_max_ = std::max(left_max_, changes.first);
        right_max_ = std::max(right_max_, changes.second);
        left_total_ += changes.first;
        right_total_ += changes.second;
        // Counted once per frame; rows and columns are always kept together, so the count serves
        // the means of both.
        ++compared_;
    }
    column_band_ = std::move(columns);
    have_columns_ = true;
}

std::string EdgesMeasurement::finish() {
    char text[512];
    std::snprintf(text, sizeof text,
                  "ok edges frames=%d size=%dx%d band=%d left_mean=%.2f left_max=%.2f right_mean=%.2f "
                  "right_max=%.2f col_max=%.2f col_x=%d top_mean=%.2f top_max=%.2f bottom_mean=%.2f "
                  "bottom_max=%.2f row_max=%.2f row_y=%d",
                  compared_, static_cast<int>(width_), static_cast<int>(height_), static_cast<int>(columns_),
                  mean_of(left_total_, compared_), left_max_, mean_of(right_total_, compared_), right_max_,
                  column_max_, column_x_, mean_of(top_total_, compared_), top_max_,
                  mean_of(bottom_total_, compared_), bottom_max_, row_max_, row_y_);
    *this = EdgesMeasurement{};
    return text;
}

bool EdgesMeasurement::take_image() {
    if (images_ >= max_edge_images) return false;
    ++images_;
    return true;
}

} // namespace zanth::capture
