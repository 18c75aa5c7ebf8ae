/*
 * Turns a duration into a point on the monotonic clock and sleeps until that point is reached.
 */
#include "platform/sleep.h"

#include <cerrno>
#include <ctime>

namespace zanth::platform {

void sleep_milliseconds(std::uint32_t milliseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1'000'000L;
    // tv_nsec must stay below one second: 1500 ms from 0.7 s gives 1.2 s of nanoseconds, which
    // becomes 0.2 s and one more second.
    if (deadline.tv_nsec >= 1'000'000'000L) {
        deadline.tv_nsec -= 1'000'000'000L;
        ++deadline.tv_sec;
    }
    // An absolute deadline lets an interrupted sleep resume without drifting.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

} // namespace zanth::platform
