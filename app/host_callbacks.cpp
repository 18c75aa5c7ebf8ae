/*
 * Adapts the runtime's calls to the audio, input and menu modules. run_rsp_task does not run a
 * task itself: it returns run_audio_task or run_null_task for the runtime to call, and both report
 * a normal end. Controller reads go through get_input, where port 0 alone gets the intro, control,
 * latency and ride steps. Counts go to the shared stats(), which the main loop and crash reports
 * read from other threads, hence the atomic additions.
 */
#include "app/host_callbacks.h"

#include "app/run_state.h"
#include "diag/ctl.h"
#include "diag/latency.h"
#include "firstrun/library_loader.h"
#include "host/frame_time.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "input/cheats.h"
#include "input/pad_state.h"
#include "input/polling.h"
#include "input/ride.h"
#include "runtime/audio_output.h"
#include "runtime/gameplay_hooks.h"
#include "runtime/os_task.h"
#include "ui/menu_services.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace zanth {

namespace {
constexpr std::uint32_t audio_task_type = 2;
constexpr std::uint32_t normal_end = 1;
constexpr std::uint64_t logged_ucode_errors = 5;
} // namespace

drovik::rsp::microcode_t run_rsp_task(const OSTask* task) {
    Stats& counters = stats();
    if (task->type == audio_task_type) {
        // fetch_add returns the count before the addition, so 0 marks the first audio task, the
        // only one whose fields are printed.
        const std::uint64_t before = counters.audio_tasks.fetch_add(1);
        if (before == 0 && launch_options().verbose) {
            std::printf("[zanth] first audio task: flags 0x%X ucode_boot 0x%08X/0x%X ucode 0x%08X/0x%X "
                        "ucode_data 0x%08X/0x%X dram_stack 0x%08X/0x%X output_buff 0x%08X data 0x%08X/0x%X "
                        "yield 0x%08X/0x%X\n",
                        task->flags, task->ucode_boot, task->ucode_boot_size, task->ucode, task->ucode_size,
                        task->ucode_data, task->ucode_data_size, task->dram_stack, task->dram_stack_size,
                        task->output_buff, task->data_ptr, task->data_size, task->yield_data_ptr,
                        task->yield_data_size);
            std::fflush(stdout);
        }
        // With null audio the task is still counted above, but its microcode does not run.
        return launch_options().null_audio ? &run_null_task : &run_audio_task;
    }
    counters.unexpected_tasks.fetch_add(1);
    std::fprintf(stderr, "[zanth] unexpected RSP task type %u ucode 0x%08X\n", task->type, task->ucode);
    return &run_null_task;
}

std::uint32_t run_null_task(std::uint8_t*, std::uint32_t) {
    return normal_end;
}

// The caller cannot tell a failed task from a good one; a failure shows only in ucode_errors and
// the log. The time span is recorded either way.
std::uint32_t run_audio_task(std::uint8_t* memory, std::uint32_t microcode_address) {
    const std::uint64_t start = ftime::now_ns();
    const std::uint32_t reason = firstrun::run_audio_microcode(memory, microcode_address);
    ftime::record_span("audio", start);
    if (reason != normal_end) {
        const std::uint64_t before = stats().ucode_errors.fetch_add(1);
        // The earlier count is compared, so errors with 0 to 4 before them are logged and the
        // sixth is only counted.
        if (before < logged_ucode_errors) {
            std::fprintf(stderr, "[zanth] n_aspMain exited with reason %d\n", static_cast<int>(reason));
        }
    }
    return normal_end;
}

void queue_audio(std::int16_t* samples, std::size_t count) {
    audio::queue_samples(samples, count);
}

// The 64-bit count is capped before the cast; otherwise 4294967296 frames would wrap to 0 and look
// like an empty queue.
std::uint32_t audio_frames_remaining() {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(audio::frames_remaining(), std::numeric_limits<std::uint32_t>::max()));
}

void set_audio_frequency(std::uint32_t hz) {
    audio::set_frequency(hz);
}

// Applies the cheats to guest memory; the controllers are read in get_input. The base is loaded on
// each call because run_boot_entry stores it only at boot.
void poll_input() {
    cheats::apply_frame(rdram.load());
}

// The steps for port 0 work on the same button and stick variables in turn, so their order counts:
// latency comes after the control input and the ride comes last. Other ports return early and are
// not counted in the statistics.
bool get_input(int port, std::uint16_t* buttons, float* stick_x, float* stick_y) {
    const bool answered = input::get_pad_state(port, *buttons, *stick_x, *stick_y);
    if (port != 0) return answered;
    skip_intro::apply_pending_press(*buttons);
    if (launch_options().control) {
        ctl::on_input_poll(*buttons, *stick_x, *stick_y);
        latency::on_input_poll(*buttons);
    }
    std::uint8_t result = answered ? 1 : 0;
    ride::on_pad_read(result, *buttons, *stick_x, *stick_y);
    Stats& counters = stats();
    // Relaxed order is enough, since these counts do not guard other data.
    counters.input_reads.fetch_add(1, std::memory_order_relaxed);
    if (*buttons != 0 || *stick_x != 0.0f || *stick_y != 0.0f) {
        counters.input_active.fetch_add(1, std::memory_order_relaxed);
    }
    return result != 0;
}

void set_rumble(int port, bool on) {
    input::set_rumble(port, on);
}

// An unconnected port answers {0, 0}. A connected one answers {1, 1} with the rumble pak option on
// and {1, 0} with it off, whatever the port.
drovik::input::connected_device_info_t get_device_info(int port) {
    if (!input::port_connected(port)) return {0, 0};
    return {1, launch_options().rumble_pak ? 1u : 0u};
}

void on_vi_retrace() {}

void message_box(const char* text) {
    std::fprintf(stderr, "[zanth] message_box: %s\n", text);
    std::fflush(stderr);
    // The player sees it over the game too: the run may go on (a save that failed), and standard
    // error is no place a player looks.
    ui::post_notice(text);
}

} // namespace zanth
