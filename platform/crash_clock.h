// Local wall-clock time for crash reports. The C library's local-time functions take locks and
// may read the time-zone files, so the offset from UTC is taken once at install time and the
// report converts the current time itself.
#pragma once

#include <cstdint>

namespace zanth::platform {

// Captures the local offset from UTC (a change of daylight saving time later in the run is not seen).
void prepare_crash_clock();

// Writes `unix_seconds` shifted by the captured offset as "YYYY-MM-DD HH:MM:SS" (19 characters and a
// terminating zero). Safe inside a signal handler.
void format_crash_time(int64_t unix_seconds, char (&out)[20]);

// The current time in seconds since 1970 (UTC). Safe inside a signal handler.
int64_t crash_clock_now();

} // namespace zanth::platform
