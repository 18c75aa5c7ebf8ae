/*
 * Both texts are built from the gaps between neighbouring stamps, so n stamps give n - 1
 * intervals, and the lists have to be in ascending order. The two functions share no state and may
 * be called in any order.
 */
#include "diag/frame_time_report.h"

#include "diag/ctl_reply.h"

#include <algorithm>
#include <cstddef>
#include <map>

namespace zanth::ftime {

std::string percentile_line(const std::vector<double>& stamps, const char* name, double seconds,
                            double threshold_ms) {
    const std::size_t n = stamps.size();
    if (n < 3) return ctl::format(" %s_n=%zu", name, n);
    std::vector<double> intervals;
    intervals.reserve(n - 1);
    for (std::size_t k = 1; k < n; ++k) intervals.push_back((stamps[k] - stamps[k - 1]) * 1000.0);
    std::sort(intervals.begin(), intervals.end());
    const std::size_t m = intervals.size();
    // Takes the interval at rank q * m, rounded down and without interpolation: of 4 intervals,
    // p50 reads index 2 and p95 index 3. The cap at m - 1 keeps the index inside the list.
    const auto quantile = [&](double q) {
        return intervals[std::min(m - 1, static_cast<std::size_t>(q * static_cast<double>(m)))];
    };
    // Relies on the sorting above. An interval of exactly `limit` is not counted.
    const auto over = [&](double limit) {
        return static_cast<std::size_t>(intervals.end() - std::upper_bound(intervals.begin(), intervals.end(), limit));
    };
    // The rate divides by the whole `seconds`, idle ends included, so `seconds` must be above 0.
    return ctl::format(" %s_fps=%.2f %s_ms_p50=%.2f %s_ms_p95=%.2f %s_ms_p99=%.2f %s_ms_max=%.1f %s_over%.0fms=%zu "
                       "%s_over50ms=%zu %s_over100ms=%zu",
                       name, static_cast<double>(n) / seconds, name, quantile(0.5), name, quantile(0.95), name,
                       quantile(0.99), name, intervals.back(), name, threshold_ms, over(threshold_ms), name, over(50.0),
                       name, over(100.0));
}

std::string histogram(const std::vector<double>& stamps, const char* name) {
    if (stamps.size() < 3) return {};
    std::map<long, std::size_t> counts;
    for (std::size_t k = 1; k < stamps.size(); ++k) {
        // The cast truncates: 16.7 ms gives 33.4 and is counted under key 33.
        const auto key = static_cast<long>((stamps[k] - stamps[k - 1]) * 2000.0);
        ++counts[std::min(key, 600L)];
    }
    std::string text = ctl::format(" %s_hist=", name);
    const char* separator = "";
    for (const auto& [key, count] : counts) {
        text += ctl::format("%s%ld:%zu", separator, key, count);
        separator = ",";
    }
    return text;
}

} // namespace zanth::ftime
