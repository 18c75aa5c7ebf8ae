// The run's status line and the once-a-second audio and performance lines: what the game and
// the renderer did so far and since the previous line.
#pragma once

#include "host/stats.h"

#include <cstdint>
#include <string>

namespace zanth {

// "[zanth] <name> t=..s presented=.. gfx_tasks=.. ... entry=<entry_state>" with its line break.
std::string status_line(const char* name, double t, const Stats& stats, int entry_state);

// Prints the status line of `name` at `t` with the process's statistics and flushes.
void print_status(const char* name, double t);

// The value of one counter.
std::uint64_t counter_value(const Stats::Counter& counter);

// The audio and perf lines, each measured against the values of the previous call.
class PerfLines {
public:
    // Both lines for time `t`, or an empty text when no time passed since the previous ones. The
    // two maxima, the audio peak and the FIFO-full count are taken from `stats` and cleared.
    std::string take(double t, Stats& stats);

private:
    double time_ = 0.0;
    std::uint64_t skipped_presents_ = 0;
    std::uint64_t presented_total_ = 0;
    std::uint64_t window_presents_ = 0;
    std::uint64_t game_frames_ = 0;
    std::uint64_t gfx_tasks_ = 0;
    std::uint64_t audio_tasks_ = 0;
    std::uint64_t vi_ = 0;
    std::uint64_t send_dl_us_ = 0;
    std::uint64_t update_screen_us_ = 0;
    std::uint64_t audio_frames_ = 0;
    std::uint64_t nonsilent_buffers_ = 0;
};

// Prints the process's perf lines for `t` (and nothing when no time passed) and flushes.
void print_perf_lines(double t);

} // namespace zanth
