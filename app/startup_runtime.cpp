/*
 * Activates the chosen edition, then builds the runtime's start record and gives the calling
 * thread to the runtime. The record carries the host's callbacks for rendering, sound, input, the
 * window and events, and through them the runtime calls back into the host. What the run needs,
 * such as the game to start and the crash context, is set before the runtime starts.
 */
#include "app/startup_runtime.h"

#include "app/crash_report.h"
#include "app/game_window.h"
#include "app/host_callbacks.h"
#include "app/main_loop.h"
#include "app/run_state.h"
#include "app/status_lines.h"
#include "gamedata/activation.h"
#include "gfx/lumara_context.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "input/cheats.h"
#include "platform/folders.h"
#include "runtime/audio_output.h"
#include "runtime/overlays.h"
#include "runtime/runtime_start.h"
#include "ui/menu_services.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zanth::startup {

namespace {

// Read at the time of the call, so it can be registered while the base is still null and give the
// real one after the game boots.
const void* guest_base() {
    return rdram.load();
}

// The activated code class's sections go to the runtime, one address slot per section.
void register_library_sections(SectionRecord* sections, std::uint64_t count,
                               const std::uint32_t* overlay_index, std::uint64_t overlay_count) {
    vexil::overlays::register_sections({sections, count, count}, {overlay_index, overlay_count});
}

// The runtime reads its own options ("--game", "--game-mode") from the whole command line, which
// lives as long as the process.
vexil::RuntimeStartRecord start_record(const std::vector<std::string>& command_line) {
    // The record keeps raw pointers into these strings, so both lists are static and must not
    // change afterwards. They are filled on the first call only; a later call would reuse the
    // first command line.
    static std::vector<std::string> words = command_line;
    static std::vector<char*> pointers = [] {
        std::vector<char*> list;
        for (std::string& word : words) list.push_back(word.data());
        // The list ends with a null pointer, as argv does by convention, and argc leaves it out:
        // three words give argc 3 and four pointers.
        list.push_back(nullptr);
        return list;
    }();
    vexil::RuntimeStartRecord record;
    record.argc = static_cast<std::int32_t>(words.size());
    record.argv = pointers.data();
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

void set_menu_paths(const Startup& startup) {
    ui::set_paths(platform::resources_folder(startup.words[0]) / "ui", startup.values.settings_folder);
}

void activate_edition(const VersionInfo& edition) {
    // Must come before activate, so that the sections have somewhere to go.
    set_section_registration(&register_library_sections);
    activate(edition);
    // The std::string copies give %s null-terminated text and last until the call ends.
    std::printf("[zanth] version: %s (%s), code class %s, osTvType %d\n", std::string(edition.title).c_str(),
                std::string(edition.short_id).c_str(), std::string(edition.code_class).c_str(),
                static_cast<int>(tv_type()));
    std::fflush(stdout);
}

int start_runtime(const Startup& startup, const VersionInfo& edition) {
    // Set ahead of the start, because main_loop_tick starts this game while vexil::start is still
    // running.
    set_game_to_start(std::string(edition.game_id));
    crash::set_report_context({&guest_base, &cheats::crash_summary});

    vexil::start(start_record(startup.words));

    // Reached only when the runtime returns. The recording is finished before the streams are
    // flushed, and a run without a graphics task ends with status 1.
    print_status("exit", elapsed_seconds());
    audio::finish_recording();
    std::fflush(stdout);
    std::fflush(stderr);
    return end_status(stats().gfx_tasks.load());
}

} // namespace zanth::startup
