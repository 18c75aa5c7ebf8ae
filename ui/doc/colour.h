// An 8-bit RGBA colour, straight (not premultiplied) alpha, as vertices and style sheets
// carry it.
#pragma once

#include <cstdint>

namespace zanth::doc {

struct Colour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    bool operator==(const Colour& other) const = default;
    // The colour with its alpha scaled by `opacity` (0..1).
    Colour faded(float opacity) const {
        float alpha = static_cast<float>(a) * opacity;
        return {r, g, b, static_cast<std::uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha + 0.5f)};
    }
};

} // namespace zanth::doc
