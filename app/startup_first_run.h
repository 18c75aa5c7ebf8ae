// The first-run step as start-up runs it: its options from the command line and the
// environment, the services it is wired to, and "--build-game", which ends after it.
#pragma once

#include "app/startup.h"
#include "firstrun/params.h"
#include "gamedata/version_info.h"

namespace zanth::startup {

// Whether the first-run window may be used: not with "--control" or "--no-ui", and not for
// "--build-game"; a non-empty ZANTH_UI decides instead (its first character is '1').
bool first_run_window(const StartupValues& values);

// The first-run step's options as start-up fills them.
firstrun::Params first_run_params(const StartupValues& values);

// Runs the first-run step. On success `selected` is the edition to run and the game library
// is loaded; otherwise both streams are flushed and its status (1 when it chose nothing) ends
// start-up.
StepResult run_first_run(const Startup& startup, const VersionInfo*& selected);

// "--build-game": "[zanth] game library ready" and status 0.
StepResult end_after_build(const Startup& startup);

} // namespace zanth::startup
