// The program's entry: the start-up steps in their order.
#include "host/app/crash_handler.h"
#include "host/app/startup.h"
#include "host/app/startup_runtime.h"

int main(int argc, char** argv) {
    using namespace zanth::startup;
    Startup startup;
    if (StepResult end = read_command_line(argc, argv, startup)) return *end;
    if (StepResult end = prepare_settings_folder(startup)) return *end;
    zanth::crash::install(startup.values.settings_folder);
    if (StepResult end = prepare_output_folders(startup)) return *end;
    if (StepResult end = read_build_environment(startup)) return *end;
    // No edition table is built in yet, so the general settings are read here, ahead of
    // the step that registers the editions; only a run with a game library goes on.
    read_general_settings(startup);
    if (startup.values.build.game_lib.empty()) return end_without_editions();
    return run_game_library(startup);
}
