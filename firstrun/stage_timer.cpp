/*
 * Times build stages, logs their start and end, and collects the durations for one summary line.
 * Constructing a StageTimer starts the clock and announces the stage; finish adds the entry that
 * timings_line prints later, so a stage that never reaches finish is missing there.
 */
#include "firstrun/stage_timer.h"

#include "firstrun/active_progress.h"
#include "firstrun/first_run_log.h"

#include <cstdio>

namespace zanth::firstrun {

std::vector<StageTiming> stage_timings;

// The stage indexes build_stages unchecked, so it must be a valid index.
StageTimer::StageTimer(unsigned stage, std::string_view detail)
    : start_ns_(steady_now_ns()), log_name_(build_stages[stage].log_name) {
    if (active_progress != nullptr) {
        // The counts are cleared before the stage changes, so a page that reads the new stage
        // first does not pair it with the previous stage's counts.
        active_progress->done.exchange(0);
        active_progress->total.exchange(0);
        active_progress->stage.exchange(static_cast<int32_t>(stage));
    }
    say("[first-run] %.*s%s%.*s ...", static_cast<int>(log_name_.size()), log_name_.data(),
        detail.empty() ? "" : ": ", static_cast<int>(detail.size()), detail.data());
}

void StageTimer::finish() {
    double seconds = seconds_since(start_ns_);
    stage_timings.push_back({log_name_, seconds});
    say("[first-run] %.*s: %.2f s", static_cast<int>(log_name_.size()), log_name_.data(), seconds);
}

std::string timings_line() {
    std::string line = "[first-run] timings:";
    for (const StageTiming& timing : stage_timings) {
        char entry[96];
        std::snprintf(entry, sizeof entry, " \"%.*s\"=%.2f", static_cast<int>(timing.log_name.size()),
                      timing.log_name.data(), timing.seconds);
        line += entry;
    }
    return line;
}

} // namespace zanth::firstrun
