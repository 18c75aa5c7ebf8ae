// General settings ("general.cfg" in the settings folder): skip the intro, show the
// frame rates in the window title, master volume. Every value is an atomic, so any
// thread may read the effective values at any time; command-line overrides win for one
// run and are never written to the file.
#pragma once

#include <filesystem>

namespace zanth::settings {

// Reads "general.cfg" from the settings folder and remembers its path for `save`. A
// missing file gets the default file; a file that exists but cannot be read as settings
// text is left alone (with a line on standard error) and the defaults stay in force.
void load(const std::filesystem::path& settings_folder);

// Writes the stored values (never the overrides) through "general.cfg.tmp" and a rename,
// keeping a file that could not be read under a backup name first. Does nothing before
// `load`; false (with a line on standard error) when the file could not be replaced.
bool save();

bool skip_intro(); // effective: the override when given, else the stored value
bool show_fps();
float volume(); // effective, 0..1

void set_skip_intro(bool on);
void set_show_fps(bool on);
void set_volume(int volume); // clamped to 0..100

// Overrides from the command line: 0 or 1 for the switches, 0..100 for the volume
// (values above 100 count as 100); a negative value removes an override.
void override_skip_intro(int value);
void override_show_fps(int value);
void override_volume(int value);

// The menus ask the renderer to re-apply the settings after a save.
void request_refresh();
bool take_refresh_request(); // returns the request and clears it in one step

// The graphics aspect word for a view widened to the window.
const char* expand_text();

} // namespace zanth::settings
