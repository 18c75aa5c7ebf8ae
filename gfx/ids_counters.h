// The counters of the transform ids, kept by the matching and the tagging and read by the console and
// the frame-time measurement from their own threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace zanth::ids {

struct IdsCounters {
    using Counter = std::atomic<std::uint64_t>;
    Counter tasks{0};     // tasks matched
    Counter mtx_hooks{0}; // matrix-group calls made by tagging
    Counter tagged{0};    // modelview commands tagged with an id
    Counter matched{0};   // transforms that took a previous id
    Counter matched2{0};  // of those, matched in the second pass
    Counter bailed{0};    // left unmatched for lack of time or by the candidate limit
    Counter fresh_far{0}; // unmatched, given a fresh id
    Counter ambiguous{0}; // unmatched, found ambiguous
    Counter untracked{0}; // unmatched, given no id
    Counter mismatches{0};
    Counter cuts{0};
    Counter walk_ns{0}; // time of the per-task driver: sum, number, maximum
    Counter walk_count{0};
    Counter walk_max_ns{0};
    Counter cpu_ns{0}; // processor time: only wall time is measured, so these stay 0
    Counter cpu_max_ns{0};
    Counter hook_ns{0}; // time spent tagging
};

extern IdsCounters ids_counters;

// Raises `maximum` to `value` when that is larger.
void raise_maximum(std::atomic<std::uint64_t>& maximum, std::uint64_t value);

// The status line of the ids: the switches and the counters (at most 699 characters).
std::string stats_text();

} // namespace zanth::ids

namespace zanth::hfr {

// Walk count, walk ns, walk max ns, hook ns, cpu ns, cpu max ns; the two maxima start over at 0.
std::array<std::uint64_t, 6> take_render_stats();

// The clock behind the walk times and the budget.
const char* ids_clock_name();

} // namespace zanth::hfr
