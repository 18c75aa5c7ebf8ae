// "controls.cfg" in the settings folder: the binding table as text, read once at start-up
// and written again after every change of the table.
#pragma once

#include "input/binding_state.h"

#include <filesystem>
#include <string>

namespace zanth::input {

// Remembers the settings folder's "controls.cfg" and reads it into the shared binding
// state. A missing file gets the "zanth-xbox" defaults, written out; a file that is there
// but cannot be read as settings text leaves the defaults in force and the file as it is; a
// file that still holds the old generated n64 layout and no preset line is backed up to
// "controls.cfg.pre-xbox.bak" once and rewritten with "zanth-xbox". Called once, on the
// main thread, before any other input operation.
void load_controls(const std::filesystem::path& settings_folder);

// Writes the shared state through "controls.cfg.tmp" and a rename, so the file is always
// whole; a file that could not be read is kept under a backup name first. False (with a
// line on standard error, the old file untouched) when that fails, and before
// `load_controls`. Any thread; never call it with the bindings lock held.
bool save_controls();

// The controls file's path; empty before `load_controls`.
const std::filesystem::path& controls_path();

// Copies the controls file to `backup` (whole or not at all). Without `overwrite` an
// existing backup stays and the answer is false; true when a copy was made.
bool backup_controls(const std::filesystem::path& backup, bool overwrite);

// The whole file as the writer lays it out.
std::string format_controls(const BindingState& state);

} // namespace zanth::input
