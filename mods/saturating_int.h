// Turning a double into a 32-bit integer without undefined behaviour: option values and precisions
// come from mods' files and can hold anything.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vexil::mods {

// Truncates toward zero; NaN gives 0 and values beyond the range give its nearest end.
inline std::int32_t saturate_to_int32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (value <= lowest) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= highest) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace vexil::mods
