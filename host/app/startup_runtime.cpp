/*
 * Takes start-up from a chosen or stored edition to a running game and back to an exit status. The
 * order matters: the settings folder is set before stored ROMs are checked, the library is loaded
 * before its edition is activated, and the section callback is in place before activation. The
 * start record then joins the runtime to the host's renderer, audio, input, window and event
 * callbacks. Once `vexil::start` returns, the closing status is printed, the recording is finished
 * and the streams are flushed.
 */
#include "host/app/startup_runtime.h"

#include "firstrun/activation.h"
#include "firstrun/editions.h"
#include "firstrun/library_loader.h"
#include "gfx/lumara_context.h"
#include "host/app/crash_report.h"
#include "host/app/game_window.h"
#include "host/app/host_callbacks.h"
#include "host/app/main_loop.h"
#include "host/app/run_state.h"
#include "host/app/status_lines.h"
#include "host/launch_options.h"
#include "host/platform/folders.h"
#include "host/stats.h"
#include "runtime/audio_output.h"
#include "runtime/overlays.h"
#include "runtime/runtime_start.h"
#include "runtime/stored_roms.h"
#include "ui/menu_services.h"

#include <cstdio>
#include <string>

namespace zanth::startup {

namespace {

// Reads the pointer at the time of the call, since `run_boot_entry` stores it only after the
// runtime has started.
const void* guest_base() {
    return rdram.load();
}

// The stored copies decide the edition when "--version" did not.
const VersionInfo* stored_edition(const VersionInfo* chosen) {
    if (chosen != nullptr) return chosen;
    vexil::check_stored_roms();
    // The first runnable edition with a valid copy wins, so the table's order settles ties. An
    // edition named by "--version" is returned above without looking at its stored copy.
    for (const VersionInfo& version : editions()) {
        if (version_runnable(version) && vexil::is_rom_valid(std::string(version.game_id))) return &version;
    }
    return nullptr;
}

// The activated code class's sections go to the runtime, one address slot per section.
void register_library_sections(SectionRecord* sections, std::uint64_t count,
                               const std::uint32_t* overlay_index, std::uint64_t overlay_count) {
    vexil::overlays::register_sections({sections, count, count}, {overlay_index, overlay_count});
}

vexil::RuntimeStartRecord start_record(char* program_path) {
    // Static because the record carries the array's address out of this function. It is
    // initialised once, so a later call with another path would still hand over the first one.
    static char* words[] = {program_path, nullptr};
    vexil::RuntimeStartRecord record;
    record.argc = 1;
    record.argv = words;
    record.project_version = {0, 2, 0, ""};
    record.rsp_ucode_selector = &run_rsp_task;
    record.renderer_callbacks.create_render_context = &ZanthLumaraContext::create;
    record.audio_callbacks = {&queue_audio, &audio_frames_remaining, &set_audio_frequency};
    record.input_callbacks = {&poll_input, &get_input, &set_rumble, &get_device_info};
    record.gfx_callbacks = {&init_platform, &create_window, &main_loop_tick};
    record.events_callbacks = {&on_vi_retrace, nullptr};
    record.error_handling_callbacks.message_box = &message_box;
    // The flags are filled by position, and the third is the one a launch option can change.
    record.message_requeue_flags = {true, true, launch_options().si_requeue, false, false, false, true};
    return record;
}

} // namespace

int run_game_library(const Startup& startup, const VersionInfo* chosen) {
    const std::filesystem::path& settings_folder = startup.values.settings_folder;
    vexil::set_config_folder(settings_folder);
    ui::set_paths(platform::resources_folder(startup.words[0]) / "ui", settings_folder);

    const VersionInfo* version = stored_edition(chosen);
    if (version == nullptr) {
        std::fflush(stdout);
        std::fprintf(stderr, "[zanth] no edition to run: no stored ROM copy passes its check (give --version "
                             "to name one)\n");
        return 1;
    }
    std::string error;
    // A library that cannot be loaded ends with 4, while having no edition to run ends with 1, so
    // a script can tell the two apart.
    if (!firstrun::load_library(startup.values.build.game_lib, version->code_class, error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "[zanth] %s\n", error.c_str());
        return 4;
    }
    // Has to be registered before `activate`, so that the activated code class's sections can
    // reach the runtime through it.
    set_section_registration(&register_library_sections);
    activate(*version);
    std::printf("[zanth] version: %s (%s), code class %s, osTvType %d\n", std::string(version->title).c_str(),
                std::string(version->short_id).c_str(), std::string(version->code_class).c_str(),
                static_cast<int>(tv_type()));
    std::fflush(stdout);
    set_game_to_start(std::string(version->game_id));
    // The function is handed over, not its result, because guest memory is not yet known at this
    // point.
    crash::set_report_context({&guest_base, nullptr});

    // The record keeps a writable pointer into this string, so it is a static copy that lasts as
    // long as the process.
    static std::string program_path = startup.words[0];
    vexil::start(start_record(program_path.data()));

    print_status("exit", elapsed_seconds());
    audio::finish_recording();
    std::fflush(stdout);
    std::fflush(stderr);
    // The exit status is worked out from the number of graphics tasks counted during the run, read
    // after the runtime has returned.
    return end_status(stats().gfx_tasks.load());
}

} // namespace zanth::startup
