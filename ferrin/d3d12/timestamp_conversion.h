// GPU timestamps in nanoseconds, as query pools hand them out.
#pragma once

#include <cstdint>

namespace ferrin {

// ticks / frequency x 1e9 in double precision, truncated. Values beyond 64 bits give UINT64_MAX,
// and a frequency of 0 gives 0, instead of an out-of-range conversion.
std::uint64_t timestampToNanoseconds(std::uint64_t ticks, std::uint64_t frequency);

} // namespace ferrin
