/*
 * Holds the shared counter object and the ways to read it. The counters are atomics, so the
 * threads that add to them and those that read them need no lock, but a reading is no single
 * snapshot. Both readers load each counter separately.
 */
#include "gfx/ids_counters.h"

#include "gfx/ids_settings.h"

#include <cstdio>

namespace zanth::ids {

IdsCounters ids_counters;

// A failed exchange reloads `seen`, so the loop ends either with the value stored or once another
// thread has put in one at least as large.
void raise_maximum(std::atomic<std::uint64_t>& maximum, std::uint64_t value) {
    std::uint64_t seen = maximum.load();
    while (value > seen && !maximum.compare_exchange_weak(seen, value)) {
    }
}

std::string stats_text() {
    const IdsCounters& c = ids_counters;
    auto n = [](const IdsCounters::Counter& counter) {
        return static_cast<unsigned long long>(counter.load());
    };
    char text[700];
    std::snprintf(
        text, sizeof text,
        "on=%d max_step=%.0f tasks=%llu mtx_hooks=%llu tagged=%llu matched=%llu fresh_far=%llu "
        "matched2=%llu tier2=%d ambiguous=%llu bailed=%llu untracked=%llu mismatches=%llu cuts=%llu "
        "budget_us=%.0f budget_clock=%s",
        interp_ids.load() ? 1 : 0, static_cast<double>(ids_max_step.load()), n(c.tasks), n(c.mtx_hooks),
        n(c.tagged), n(c.matched), n(c.fresh_far), n(c.matched2), ids_tier2.load() ? 1 : 0, n(c.ambiguous),
        n(c.bailed), n(c.untracked), n(c.mismatches), n(c.cuts),
        3.0 * static_cast<double>(ids_budget_base_ns.load()) / 1000.0, hfr::ids_clock_name());
    return text;
}

} // namespace zanth::ids

namespace zanth::hfr {

std::array<std::uint64_t, 6> take_render_stats() {
    // Sums and counts keep running, so a caller needs differences between two calls; the maxima
    // cover only the time since the last call.
    ids::IdsCounters& c = ids::ids_counters;
    return {c.walk_count.load(), c.walk_ns.load(), c.walk_max_ns.exchange(0),
            c.hook_ns.load(),    c.cpu_ns.load(),  c.cpu_max_ns.exchange(0)};
}

const char* ids_clock_name() {
    return "wall";
}

} // namespace zanth::hfr
