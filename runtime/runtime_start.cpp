/*
 * Runs the runtime on the calling thread from the host's start record to shutdown. The callback
 * tables are stored first, then the window is settled, mods are scanned and guest memory is
 * reserved, and only then does the Game Start Thread begin with that memory and window. The caller
 * loops until `exited` is set, then shuts down in order.
 */
#include "runtime/runtime_start.h"

#include "runtime/error_handling.h"
#include "runtime/event_threads.h"
#include "runtime/external_messages.h"
#include "runtime/game_start.h"
#include "runtime/game_status.h"
#include "runtime/guest_memory.h"
#include "runtime/mod_system.h"
#include "runtime/rsp.h"
#include "runtime/save_writer.h"
#include "runtime/stored_roms.h"
#include "runtime/thread_cleaner.h"
#include "runtime/timers.h"

#include <cstdio>
#include <thread>

namespace vexil {

void start(const RuntimeStartRecord& record) {
    get_project_version() = record.project_version;
    check_stored_roms();

    rsp::set_ucode_selector(record.rsp_ucode_selector);
    drovik::set_callbacks({&rsp::init, &rsp::run_task}, record.renderer_callbacks, record.audio_callbacks,
                          record.input_callbacks, record.gfx_callbacks, record.events_callbacks,
                          record.error_handling_callbacks, record.threads_callbacks);

    // A reference into the record, which therefore has to stay alive until the loop below ends.
    const drovik::gfx::callbacks_t& gfx = record.gfx_callbacks;
    void* gfx_data = gfx.create_gfx != nullptr ? gfx.create_gfx() : nullptr;
    drovik::WindowHandle window = record.window_handle;
    if (window.window == nullptr && window.thread_id == drovik::no_window_thread &&
        gfx.create_window != nullptr) {
        gfx.create_window(window, gfx_data);
    }

    drovik::set_message_requeue_flags(record.message_requeue_flags.data());

    init_mod_folders();
    mod_system().scan_mods();

    std::uint8_t* rdram = reserve_guest_memory();
    // The Game Start Thread does not exist yet, so this return has none to join.
    if (rdram == nullptr) {
        drovik::error_handling::message_box("Failed to allocate memory!");
        return;
    }

    mod_system().register_exports();

    std::thread game_start_thread(game_start_thread_func, new GameStartArgs{rdram, window});

    handle_game_option(record.argc, record.argv);

    while (!exited.load()) {
        drovik::sleep_milliseconds(1);
        if (gfx.update_gfx != nullptr) {
            gfx.update_gfx(gfx_data);
        }
    }

    gfx_shutdown_semaphore.signal();
    game_start_thread.join();
    drovik::events::stop_threads();
    drovik::threads::join_cleaner_thread();
    // Comes after the Game Start Thread is joined, so that a save change made there is still part
    // of the final flush.
    stop_saves();
    if (!release_guest_memory(rdram)) {
        std::printf("Failed to free rdram\n");
        std::fflush(stdout);
    }
}

} // namespace vexil
