// The texts of the frame-time report built from one list of stamps (seconds since the recording began):
// frame rate, interval percentiles and counts over limits, and a histogram of the intervals.
#pragma once

#include <string>
#include <vector>

namespace zanth::ftime {

// " NAME_fps=… NAME_ms_p50=… NAME_ms_p95=… NAME_ms_p99=… NAME_ms_max=… NAME_overTms=… NAME_over50ms=…
// NAME_over100ms=…"; " NAME_n=N" for fewer than 3 stamps.
std::string percentile_line(const std::vector<double>& stamps, const char* name, double seconds,
                            double threshold_ms);

// " NAME_hist=KEY:COUNT,…" with KEY the interval in half-milliseconds (600 for 300 ms and longer), in
// ascending order; empty for fewer than 3 stamps.
std::string histogram(const std::vector<double>& stamps, const char* name);

} // namespace zanth::ftime
