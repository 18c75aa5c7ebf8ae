#include "host/app/startup_runtime.h"

#include "gfx/lumara_context.h"
#include "host/app/boot_entry.h"
#include "host/app/crash_report.h"
#include "host/app/game_library.h"
#include "host/app/game_window.h"
#include "host/app/host_callbacks.h"
#include "host/app/main_loop.h"
#include "host/app/run_state.h"
#include "host/app/status_lines.h"
#include "host/launch_options.h"
#include "host/platform/folders.h"
#include "host/stats.h"
#include "runtime/audio_output.h"
#include "runtime/game_registry.h"
#include "runtime/runtime_start.h"
#include "runtime/stored_roms.h"
#include "ui/menu_services.h"

#include <xxhash.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace zanth::startup {

namespace {

const void* guest_base() {
    return rdram.load();
}

// Stand-in for the edition the first-run step will choose: one game that boots the loaded library
// from the settings folder's stored copy of its ROM, taken as it is.
vexil::GameEntry library_game(const std::filesystem::path& settings_folder) {
    vexil::GameEntry entry;
    entry.internal_name = "GAME LIBRARY";
    entry.display_name = "Game library";
    entry.game_id = library_game_id;
    entry.entrypoint_address = static_cast<std::int32_t>(boot_entry_address);
    entry.entrypoint = &run_boot_entry;
    entry.on_init_callback = &set_tv_type;
    const std::filesystem::path copy = settings_folder / (std::string(library_game_id) + ".z64");
    std::ifstream file(copy, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!bytes.empty()) entry.rom_hash = XXH3_64bits(bytes.data(), bytes.size());
    std::fprintf(stderr,
                 "[zanth] stand-in: no edition is chosen yet; the game library boots from %s as it is\n",
                 copy.string().c_str());
    std::fflush(stderr);
    return entry;
}

vexil::RuntimeStartRecord start_record(char* program_path) {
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
    record.message_requeue_flags = {true, true, launch_options().si_requeue, false, false, false, true};
    return record;
}

} // namespace

int run_game_library(const Startup& startup) {
    const std::filesystem::path& settings_folder = startup.values.settings_folder;
    vexil::set_config_folder(settings_folder);
    ui::set_paths(platform::resources_folder(startup.words[0]) / "ui", settings_folder);

    std::string error;
    if (!load_game_library(startup.values.build.game_lib, error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "[zanth] %s\n", error.c_str());
        return 4;
    }
    const vexil::GameEntry entry = library_game(settings_folder);
    if (!vexil::register_game(entry)) {
        std::fprintf(stderr, "[zanth] register_game failed\n");
        return 1;
    }
    set_game_to_start(entry.game_id);
    crash::set_report_context({&guest_base, nullptr});

    static std::string program_path = startup.words[0];
    vexil::start(start_record(program_path.data()));

    print_status("exit", elapsed_seconds());
    audio::finish_recording();
    std::fflush(stdout);
    std::fflush(stderr);
    return end_status(stats().gfx_tasks.load());
}

} // namespace zanth::startup
