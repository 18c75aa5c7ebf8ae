// What the display-list tracer is asked to do: the start-up options and what the console's "dump"
// changes between tasks. One record for the process: the console's reader thread writes it, the Gfx
// Thread reads it; the console's dump count is the one value both change.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

namespace zanth {
struct LaunchOptions;
} // namespace zanth

namespace zanth::dltrace {

// Trace start values that name no task: no line-by-line trace, and the trace of every dumped task.
inline constexpr std::int32_t trace_none = -1;
inline constexpr std::int32_t trace_dumped_tasks = -2;

class Settings {
public:
    // From "--dl-log", "--dl-every", "--dl-trace", "--dump-dir", "--dump-every", "--dump-frames" and
    // whether the control console runs. A "--dump-frames" item that is not a decimal task number is
    // skipped with one message.
    void take_options(const LaunchOptions& options);

    // The console's "dump": the next `count` tasks are dumped into `folder` and traced line by line.
    // False, changing nothing, while a previous console dump still has tasks to go.
    bool request_console_dump(int count, const std::filesystem::path& folder);
    std::filesystem::path console_folder() const;

    // Whether the task's images are dumped; `console_requested` tells whether the console asked (and
    // then one of its tasks is used up).
    bool dump_due(std::uint32_t task, bool& console_requested);

    // The folder of the task's dump: the console's when it asked, else "--dump-dir".
    std::filesystem::path dump_folder(bool console_requested) const;

    std::int32_t summary_first = 0;
    std::int32_t summary_every = 0;
    bool console_runs = false;
    std::atomic<std::int32_t> trace_start{trace_none};
    std::atomic<std::int32_t> trace_count{1};
    std::atomic<int> console_dump_count{0};

private:
    std::filesystem::path option_folder_;
    std::int32_t dump_every_ = 0;
    std::vector<std::uint32_t> dump_list_;

    mutable std::mutex folder_lock_;
    std::filesystem::path console_folder_;
};

// The process's record, first filled from the launch options.
Settings& settings();

// The decision for the process's record.
bool dump_due(std::uint32_t task, bool& console_requested);

} // namespace zanth::dltrace
