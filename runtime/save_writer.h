// The save writer: a host thread that puts the save buffer on disk after each burst of changes, so a
// game that writes its save byte by byte causes one file write, not hundreds. A batch gathers changes
// that come less than 10 ms apart, at most 129 of them; the file is then written once through the
// ".temp"/".bak" scheme (runtime/backup_file.h).
#pragma once

#include "runtime/save_types.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace vexil {

// Starts saves for a game: the save type, the file "<saves_folder>/<game_id>.bin" read into a buffer
// of the type's size, and the writer thread. Once per process, before the game's boot entry runs.
void init_saves(const std::filesystem::path& saves_folder, std::string_view game_id, SaveType type);

// Writes the buffer now when it holds changes that are not on disk yet, waiting for a write in
// progress. False when a write was needed and failed.
bool flush_saves();

// For the end of the process, which keeps the returned lock until it ends: waits, until the deadline at
// most, for a write in progress, writes the changes not on disk yet, and keeps every later write (of the
// writer thread or a change of file) from starting, so that none is cut off half-way. The lock owns
// nothing, and nothing was written, when the deadline came first.
std::unique_lock<std::mutex> flush_saves_for_exit(std::chrono::steady_clock::time_point deadline);

// Ends the writer thread (when it runs), then flushes what it had not written yet.
void stop_saves();

// Moves the saves to "<saves folder>/<subfolder>/<name>.bin": unwritten changes go to the old file
// first, then the buffer is zeroed and filled from the new file. The subfolder (which may be empty) and
// the name must each be one file name (zanth::platform::is_single_file_name, the name with room for
// ".bin.temp"); otherwise, and before saves start, nothing changes and the result is false.
bool change_save_file(std::string_view subfolder, std::string_view name);

// Writes the buffer to its file once, showing the player a message when that fails. The message is
// shown once until a write succeeds again; the buffer keeps the changes, so a later write retries.
bool write_save_file();

// Finished file writes since the process started, for diagnostics and checks.
std::uint64_t save_file_writes();

} // namespace vexil
