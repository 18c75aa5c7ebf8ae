#include "firstrun/first_run_log.h"

#include "firstrun/engine_interface.h"
#include "platform/files.h"
#include "platform/utf8.h"

#include <chrono>
#include <ctime>
#include <system_error>

namespace zanth::firstrun {

namespace fs = std::filesystem;

int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double seconds_since(int64_t steady_ns) {
    return static_cast<double>(steady_now_ns() - steady_ns) / 1e9;
}

RunLog::RunLog() : start_ns_(steady_now_ns()) {}

RunLog::~RunLog() {
    if (file_ != nullptr) std::fclose(file_);
}

void RunLog::open(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) return;
    const fs::path path = folder / log_file_name;
    std::error_code ec;
    // Looked at without following a link: what a link points at is neither measured nor moved.
    if (fs::is_regular_file(fs::symlink_status(path, ec))) {
        uintmax_t size = fs::file_size(path, ec);
        if (ec || size > log_rotate_bytes) fs::rename(path, folder / old_log_file_name, ec);
    }
    // Never through a link: one placed under the log's name must not make the log append to a file
    // outside the settings folder. The descriptor is closed in child processes, so no build tool
    // inherits the log.
    file_ = platform::open_append_no_follow(path, ec);
    start_ns_ = steady_now_ns();
    if (file_ == nullptr) {
        const bool link = ec == std::errc::too_many_symbolic_link_levels;
        // A FIFO without a reader refuses the open (ENXIO) rather than block it.
        const bool not_regular = ec == std::errc::invalid_argument || ec == std::errc::is_a_directory ||
                                 ec == std::errc::no_such_device_or_address;
        if (link || not_regular) {
            std::fprintf(stderr, "[zanth] %s is %s; the first-run log is not written\n",
                         platform::escaped_path(path).c_str(),
                         link ? "a symbolic link" : "not a regular file");
            std::fflush(stderr);
        }
        return;
    }
    char when[64] = "";
    std::time_t now = std::time(nullptr);
    if (const std::tm* local = std::localtime(&now))
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local);
    std::fprintf(file_, "\n=== %s  engine ABI %d  (times are seconds since this start) ===\n", when,
                 engine_interface_version);
    std::fflush(file_);
}

void RunLog::write(const char* format, va_list args) {
    std::lock_guard lock(mutex_);
    if (file_ == nullptr) return;
    std::fprintf(file_, "[%8.3f] ", seconds_since(start_ns_));
    std::vfprintf(file_, format, args);
    std::fputc('\n', file_);
    // Flushed per line so that the file is complete even if the process dies right after.
    std::fflush(file_);
}

namespace {

// Never destroyed: build threads may still log while the process ends.
RunLog& process_log() {
    static RunLog* instance = new RunLog;
    return *instance;
}

// Created before main, so that the log's start stamp and lock exist before any thread.
[[maybe_unused]] RunLog& created_early = process_log();

} // namespace

void open_log(const fs::path& folder) {
    process_log().open(folder);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    process_log().write(format, args);
    va_end(args);
}

void say(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::printf("%s\n", buffer);
    std::fflush(stdout);
    log("%s", buffer);
}

} // namespace zanth::firstrun
