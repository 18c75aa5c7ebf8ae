// The console's "edges" measurement: how much the bands along the four borders of the presented frame
// change from one captured frame to the next, so that a script can tell whether the picture's edges
// flicker or stay put. Lives on the present thread, from the request to its reply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zanth::capture {

inline constexpr int max_edge_images = 6;

class EdgesMeasurement {
public:
    // One captured frame: `pitch`-byte rows of B, G, R, A pixels. The first frame of a measurement, and
    // the first after a size change, only fills the bands that the next frame is compared with.
    void add_frame(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch);
    // The "ok edges ..." reply over the frames compared; the measurement starts afresh afterwards.
    std::string finish();
    // Whether one more frame may be kept as an image in this measurement, counting it when so.
    bool take_image();

private:
    void reset(std::uint32_t width, std::uint32_t height);

    std::uint32_t width_ = 0; // 0: fresh
    std::uint32_t height_ = 0;
    std::uint32_t columns_ = 1; // band width at each side
    std::uint32_t rows_ = 1;    // band height at the top and at the bottom
    std::vector<std::uint8_t> column_band_; // per image row: the left columns, then the right ones
    std::vector<std::uint8_t> row_band_;    // the top rows, then the bottom ones, whole rows
    bool have_columns_ = false;
    bool have_rows_ = false;

    int compared_ = 0;
    double left_total_ = 0, left_max_ = 0, right_total_ = 0, right_max_ = 0;
    double top_total_ = 0, top_max_ = 0, bottom_total_ = 0, bottom_max_ = 0;
    double column_max_ = 0, row_max_ = 0;
    int column_x_ = 0, row_y_ = 0;
    int images_ = 0;
};

} // namespace zanth::capture
