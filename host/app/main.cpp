// The program's entry: the start-up steps in their order.
#include "host/app/crash_handler.h"
#include "host/app/startup.h"
#include "host/app/startup_build.h"
#include "host/app/startup_editions.h"
#include "host/app/startup_runtime.h"

int main(int argc, char** argv) {
    using namespace zanth::startup;
    Startup startup;
    if (StepResult end = read_command_line(argc, argv, startup)) return *end;
    if (StepResult end = prepare_settings_folder(startup)) return *end;
    zanth::crash::install(startup.values.settings_folder);
    if (StepResult end = prepare_output_folders(startup)) return *end;
    if (StepResult end = read_build_environment(startup)) return *end;
    // The general settings are read ahead of the editions, so that a first start
    // leaves its settings file behind even when this build runs no edition.
    read_general_settings(startup);
    std::vector<vexil::GameEntry> entries;
    if (StepResult end = prepare_editions(startup, entries)) return *end;
    if (StepResult end = register_editions(entries)) return *end;
    if (StepResult end = check_rom_once(startup)) return *end;
    if (StepResult end = blob_hash_once(startup)) return *end;
    const zanth::VersionInfo* chosen = nullptr;
    if (StepResult end = choose_version(startup, chosen)) return *end;
    if (StepResult end = build_game_once(startup, chosen)) return *end;
    if (startup.values.build.game_lib.empty()) return end_before_first_run();
    return run_game_library(startup, chosen);
}
