#include "ferrin/d3d12/timestamp_conversion.h"

#include <cstdint>

namespace ferrin {

std::uint64_t timestampToNanoseconds(std::uint64_t ticks, std::uint64_t frequency) {
    if (frequency == 0) return 0;
    const double nanoseconds = double(ticks) / double(frequency) * 1000000000.0;
    // 2^64 is the first double that does not fit.
    if (!(nanoseconds < 18446744073709551616.0)) return UINT64_MAX;
    return static_cast<std::uint64_t>(nanoseconds);
}

} // namespace ferrin
