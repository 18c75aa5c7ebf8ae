// first-run.log: the append-only record of everything the first-run code does (ROM intake,
// the reuse decision, build stages, tool runs and failures), each line stamped with the
// seconds since the log was opened. Lines from different threads never mix within a line.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace zanth::firstrun {

// One such log file. The process has one (the free functions below); tests make their own.
class RunLog {
public:
    RunLog();
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Opens folder/"first-run.log" for appending, once: later calls do nothing. A log over
    // 1 MiB is moved to "first-run.log.old" first. Each open writes a run header. A symbolic
    // link or anything else that is no regular file under the log's name is never written
    // through: the log stays closed, with a line on standard error.
    void open(const std::filesystem::path& folder);

    // Writes one stamped line; dropped while the log is not open.
    [[gnu::format(printf, 2, 0)]] void write(const char* format, va_list args);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    int64_t start_ns_; // steady clock; lines are stamped relative to it
};

inline constexpr const char* log_file_name = "first-run.log";
inline constexpr const char* old_log_file_name = "first-run.log.old";
inline constexpr uintmax_t log_rotate_bytes = 1048576;

// The process's first-run log.
void open_log(const std::filesystem::path& folder);
[[gnu::format(printf, 1, 2)]] void log(const char* format, ...);
// Prints the line (cut to 2047 characters) on standard output, then logs it.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);

// Steady-clock time in nanoseconds, and the seconds elapsed since such a stamp.
int64_t steady_now_ns();
double seconds_since(int64_t steady_ns);

} // namespace zanth::firstrun
