// The start-up sequence, one function per step, in the order main calls them. A step
// that can end start-up returns the exit status to end with, or nothing to go on.
#pragma once

#include "host/startup_values.h"

#include <optional>
#include <string>
#include <vector>

namespace zanth::startup {

// What the steps hand on to each other.
struct Startup {
    std::vector<std::string> words; // the command line as UTF-8; word 0 is the program path
    StartupValues values;
};

using StepResult = std::optional<int>;

// Console set-up, the words as UTF-8 and the command-line pass.
StepResult read_command_line(int argc, const char* const* argv, Startup& startup);

// The option values that later steps take (graphics options, the controls preset), checked before
// anything is written: a rejected one ends the start with status 2 and one line, and leaves no
// settings folder or file behind.
StepResult check_option_values(const Startup& startup);

// "--config", else the chosen settings folder, made absolute and created (status 7 when
// that fails). Afterwards `startup.values.settings_folder` is the absolute folder.
StepResult prepare_settings_folder(Startup& startup);

// The saves folder defaults to the settings folder's "saves"; "--dump-dir" is created.
StepResult prepare_output_folders(const Startup& startup);

// ZANTH_GAME_LIB and ZANTH_LIVE fill in the build flags the command line left open.
StepResult read_build_environment(Startup& startup);

// "general.cfg" in the settings folder.
void read_general_settings(const Startup& startup);

// "graphics.cfg" in the settings folder, then the command line's graphics options over it
// (status 2 for a rejected one); the file keeps them.
StepResult read_graphics_settings(const Startup& startup);

// The start summary on standard output: run time, settings folder, graphics options, the effective
// general settings and the graphics values in force.
void print_start_summary(const Startup& startup);

} // namespace zanth::startup
