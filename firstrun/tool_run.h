// Running the build's external programs (compiler, translators): each with its own log
// file, recorded in first-run.log with how it ended, and cancellable with its whole tree.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zanth::firstrun {

// One external command: the program first, then its arguments, all UTF-8.
using CompileJob = std::vector<std::string>;

// Runs `command` with its standard output and error appended to `log` (the program's own
// when `log` is empty). Returns the exit code, -1 when it cannot start, -2 when bit 0 of
// `*cancel` was set while it ran (the command and everything it started are then ended).
int run_tool(const CompileJob& command, const std::filesystem::path& log,
             const std::atomic<uint8_t>* cancel = nullptr);

// The command as one line for the log: arguments joined by spaces, those holding a space in
// double quotes.
std::string display_line(const CompileJob& command);

// The last 12 lines of a log, each as four spaces, the line and "\n"; empty for a missing
// or empty file.
std::string log_tail(const std::filesystem::path& log);

} // namespace zanth::firstrun
