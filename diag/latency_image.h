// What the input-latency measurement sees in a captured frame: the row of the game's gold menu-cursor
// bar, and a coarse grid of the picture's luma with the largest change between two such grids.
#pragma once

#include <cstdint>
#include <vector>

namespace zanth::latency {

// A captured frame: B, G, R, A bytes per pixel in rows of `stride` bytes.
struct Image {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;

    // Pixels present, both sides above 0, and rows wide enough for their pixels.
    bool valid() const;
};

inline constexpr int grid_columns = 32;
inline constexpr int grid_rows = 24;

// Whether the pixel is the cursor's gold: bright gold, or the darker gold of a dimmed bar.
bool is_gold(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The middle row of the gold bar in the screen's middle (rows 30-80 %, columns 30-70 %), as a fraction
// of the height; -1 when there is none.
double find_cursor(const Image& image);

// The mean luma of every second pixel of every second row in 24 rows of 32 cells.
std::vector<double> luma_grid(const Image& image);

// The largest change of one cell between two grids; 0 when either is empty.
double max_difference(const std::vector<double>& a, const std::vector<double>& b);

} // namespace zanth::latency
