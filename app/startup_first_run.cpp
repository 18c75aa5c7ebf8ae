/*
 * Gathers the first-run parameters from the command line, the launch options and the environment,
 * runs the step and turns its outcome into an exit status or leave to go on.
 */
#include "app/startup_first_run.h"

#include "app/first_run_services.h"
#include "firstrun/first_run_step.h"
#include "host/launch_options.h"

#include <cstdio>
#include <cstdlib>

namespace zanth::startup {

bool first_run_window(const StartupValues& values) {
    const char* choice = std::getenv("ZANTH_UI");
    // A non-empty value decides alone: "1" allows the window even with "--no-ui", and "0" forbids
    // it.
    if (choice != nullptr && *choice != '\0') return choice[0] == '1';
    return !launch_options().control && !values.no_ui && !values.build_game;
}

firstrun::Params first_run_params(const StartupValues& values) {
    firstrun::Params params;
    params.settings_folder = values.settings_folder;
    params.rom = values.rom;
    params.version = values.version.value_or("");
    params.build.rebuild = values.build.rebuild;
    params.build.keep_work = values.build.keep_work;
    params.build.game_lib = values.build.game_lib;
    params.build.live = values.build.live;
    params.window = first_run_window(values);
    params.hidden = launch_options().hidden;
    return params;
}

StepResult run_first_run(const Startup& startup, const VersionInfo*& selected) {
    selected = nullptr;
    const firstrun::Params params = first_run_params(startup.values);
    const int status = firstrun::start(params, &selected, first_run_services());
    // Both conditions are needed, because later steps use the edition. Status 0 with no edition
    // therefore ends as 1, while a status such as 7 is passed on unchanged.
    if (status == 0 && selected != nullptr) return std::nullopt;
    std::fflush(stdout);
    std::fflush(stderr);
    return status != 0 ? status : 1;
}

StepResult end_after_build(const Startup& startup) {
    if (!startup.values.build_game) return std::nullopt;
    std::printf("[zanth] game library ready\n");
    std::fflush(stdout);
    return 0;
}

} // namespace zanth::startup
