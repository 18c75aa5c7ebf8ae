// The settings-folder lock: one process at a time uses a settings folder (its settings,
// stored ROM, game library, build folder and saves). Taken first by the first-run step and
// held until the process ends.
#pragma once

#include <filesystem>
#include <string>

namespace zanth::firstrun {

inline constexpr const char* lock_file_name = "zanth1.lock";

// Result of lock_settings_folder.
inline constexpr int lock_held = 0;
inline constexpr int lock_busy = 1;   // another process holds the folder
inline constexpr int lock_failed = 2; // the lock file cannot be opened; see the error text

// Takes the lock on `lock_file` for the rest of the process. On lock_failed the error text
// is "cannot open " + the path + " (Linux error N)".
int lock_settings_folder(const std::filesystem::path& lock_file, std::string& error);

// The messages (title and text) of the two lock failures, and the exit codes they end with.
inline constexpr int exit_already_running = 6;
inline constexpr int exit_folder_not_writable = 7;
inline constexpr const char* already_running_id = "already_running";
inline constexpr const char* already_running_title = "Already running";
std::string already_running_text(const std::filesystem::path& settings_folder);
inline constexpr const char* folder_not_writable_id = "folder_not_writable";
inline constexpr const char* folder_not_writable_title = "The settings folder cannot be written";
std::string folder_not_writable_text(const std::string& lock_error,
                                     const std::filesystem::path& settings_folder);

} // namespace zanth::firstrun
