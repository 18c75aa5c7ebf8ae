// The program's entry: the start-up steps in their order.
#include "app/crash_handler.h"
#include "app/startup.h"
#include "app/startup_console.h"
#include "app/startup_controls.h"
#include "app/startup_editions.h"
#include "app/startup_first_run.h"
#include "app/startup_runtime.h"
#include "app/subsystem_links.h"
#include "gfx/dd_hooks.h"
#include "gfx/widescreen_cull.h"
#include "input/cheats.h"
#include "runtime/stored_roms.h"

// Runs the start-up steps in sequence over one shared Startup. A step that returns a set
// StepResult ends the program with the status it holds; an empty one lets the next step run.
int main(int argc, char** argv) {
    using namespace zanth::startup;
    link_subsystems();
    Startup startup;
    if (StepResult end = read_command_line(argc, argv, startup)) return *end;
    if (StepResult end = check_option_values(startup)) return *end;
    if (StepResult end = prepare_settings_folder(startup)) return *end;
    // Faults in the steps above this line leave no crash report.
    zanth::crash::install(startup.values.settings_folder);
    if (StepResult end = prepare_output_folders(startup)) return *end;
    vexil::set_config_folder(startup.values.settings_folder);
    if (StepResult end = read_build_environment(startup)) return *end;
    if (StepResult end = read_controls(startup)) return *end;
    // The general settings are read ahead of the editions, so that a first start
    // leaves its settings file behind even when this build runs no edition.
    read_general_settings(startup);
    if (StepResult end = read_graphics_settings(startup)) return *end;
    print_start_summary(startup);
    zanth::cheats::load_config(startup.values.settings_folder);
    zanth::widescreen::install_hooks();
    zanth::drawdist::install_hooks();
    // prepare_editions gets this list to fill and register_editions then reads it, so the two must
    // stay in this order.
    std::vector<vexil::GameEntry> entries;
    if (StepResult end = prepare_editions(startup, entries)) return *end;
    set_menu_paths(startup);
    if (StepResult end = register_editions(entries)) return *end;
    if (StepResult end = check_rom_once(startup)) return *end;
    if (StepResult end = blob_hash_once(startup)) return *end;
    const zanth::VersionInfo* requested = nullptr;
    if (StepResult end = choose_version(startup, requested)) return *end;
    // run_first_run has to set this whenever it lets the run go on, since the last steps
    // dereference it.
    const zanth::VersionInfo* selected = nullptr;
    if (StepResult end = run_first_run(startup, selected)) return *end;
    if (StepResult end = end_after_build(startup)) return *end;
    // run_boot_entry boots whatever active_version returns, so the edition is activated before the
    // runtime starts.
    activate_edition(*selected);
    start_console_when_asked();
    // A run that ends through end_run does not come back here, because that calls std::_Exit.
    return start_runtime(startup, *selected);
}
