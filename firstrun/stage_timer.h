// The numbered stages of a game-library build as they are reported: a start line, the stage
// index in the progress record, and a finish line with the time the stage took.
#pragma once

#include "firstrun/build_stages.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::firstrun {

struct StageTiming {
    std::string_view log_name;
    double seconds;
};

// One entry per finished stage of the current build, in finishing order; cleared when a
// build starts. Touched only by the thread that runs the build.
extern std::vector<StageTiming> stage_timings;

class StageTimer {
public:
    // Resets the progress record's counters, publishes the stage index and prints
    // "[first-run] <log name>[: <detail>] ...".
    StageTimer(unsigned stage, std::string_view detail = {});

    // Records the stage's time and prints "[first-run] <log name>: <seconds> s". A stage
    // that fails is never finished.
    void finish();

private:
    int64_t start_ns_;
    std::string_view log_name_;
};

// The line "[first-run] timings: "name"=1.23 ..." of the finished stages.
std::string timings_line();

} // namespace zanth::firstrun
