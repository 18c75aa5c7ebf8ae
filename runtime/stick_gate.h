// The host's round stick range mapped onto the console stick's octagonal gate: full deflection
// reaches 82 along the axes and 69 on both axes along the diagonals.
#pragma once

#include <cstdint>

namespace drovik::input {

struct StickPosition {
    std::int8_t x = 0;
    std::int8_t y = 0;
};

// x and y of magnitude up to 1; a longer vector counts as the unit vector in its direction, and a
// value that is not finite as the stick at rest.
StickPosition map_stick(float x, float y);

} // namespace drovik::input
