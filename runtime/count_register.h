// The console processor's count register, derived from the host's steady clock: 46.875 counts per
// microsecond since the time base, which is read before main runs. The game's time (osGetTime) is the
// count less an offset that osSetTime moves. The video pacing shares the same time base.
#pragma once

#include <cstdint>

namespace drovik::timer {

// Nanoseconds of a steady clock.
using Clock = std::uint64_t (*)();

// The host's steady clock.
std::uint64_t steady_clock_ns();
// Replaces the clock and restarts the time base on it (tests drive time by hand this way).
void use_clock(Clock clock);
// Now, on the clock in use.
std::uint64_t now_ns();
std::uint64_t time_base_ns();

// ((ns since the time base) / 1000) * 46875 / 1000, both divisions truncating.
std::uint64_t count_at(std::uint64_t ns);
// time base + ((count * 1000) / 46875) * 1000 ns, truncating.
std::uint64_t host_time_of_count(std::uint64_t count);

// The count now (osGetCount passes its low 32 bits).
std::uint64_t get_count();
// osGetTime: the count less the time offset.
std::uint64_t get_time();
// osSetTime: the time reads t now.
void set_time(std::uint64_t t);

} // namespace drovik::timer
