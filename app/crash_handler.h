// Installs the process's crash handler: fatal signals and aborts write a crash report (see
// crash_report.h) and end the process.
#pragma once

#include <filesystem>

namespace zanth::crash {

// Exit statuses of a crashed process. A fault ends with 128 + its signal number, as a shell reports
// a process killed by that signal (139 for a bad memory access).
constexpr int kAbortStatus = 150;
constexpr int kFaultStatusBase = 128;

// Reports go to `settings_folder`/"crash.log" from here on. Called once, on the main thread, right
// after the settings folder exists.
void install(const std::filesystem::path& settings_folder);

} // namespace zanth::crash
