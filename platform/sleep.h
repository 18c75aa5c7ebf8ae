// Suspends the calling thread for a while.
#pragma once

#include <cstdint>

namespace zanth::platform {

// Sleeps at least the given milliseconds on the monotonic clock; signals do not cut it short.
void sleep_milliseconds(std::uint32_t milliseconds);

} // namespace zanth::platform
