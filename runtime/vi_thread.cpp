// The "VI Thread": retraces at 60 per second on the 1/60 s boundaries of the time base. Each retrace
// queues a screen update with the registers latched at the previous one, latches the next video state
// and posts the game's retrace and audio messages.
#include "platform/crash_signals.h"
#include "runtime/count_register.h"
#include "runtime/event_threads.h"
#include "runtime/event_threads_internal.h"
#include "runtime/events.h"
#include "runtime/external_messages.h"
#include "runtime/game_status.h"
#include "runtime/gfx_actions.h"
#include "runtime/native_thread.h"
#include "runtime/runtime_callbacks.h"
#include "runtime/timers.h"
#include "runtime/video_state.h"

#include <atomic>
#include <mutex>

namespace drovik::events {

namespace {

std::atomic<std::uint64_t> next_retrace{0};

constexpr std::uint64_t retraces_per_second = 60;
constexpr std::uint64_t ns_per_second = 1'000'000'000;
// A target this far ahead means the clock jumped: retrace now instead of sleeping it off.
constexpr std::uint64_t max_ahead_ns = 2 * ns_per_second;
// The frame buffers of the frames shown while no game runs.
constexpr std::uint32_t dummy_frame_buffers[2] = {0x8070'0000u, 0x8072'5800u};

void sleep_until_retrace(std::uint64_t retrace) {
    const std::uint64_t target_us = retrace * 1'000'000 / retraces_per_second;
    std::uint64_t target = timer::time_base_ns() + target_us * 1000;
    const std::uint64_t now = timer::now_ns();
    if (target >= now + max_ahead_ns) {
        target = now;
    }
    if (target > now) {
        const std::uint64_t ms = (target - now + 999'999) / 1'000'000;
        sleep_milliseconds(static_cast<std::uint32_t>(ms));
    }
}

} // namespace

std::uint64_t retrace_counter() {
    return next_retrace.load(std::memory_order_acquire);
}

void vi_thread_func(std::uint8_t*) {
    zanth::platform::add_crash_stack_for_thread();
    threads::set_native_name("VI Thread");
    threads::set_native_priority(threads::vi_thread_priority);
    std::int64_t retraces_to_message = 1;
    ViRegisters latched;
    unsigned dummy_index = 0;
    while (!vexil::exited.load()) {
        sleep_until_retrace(next_retrace.load(std::memory_order_relaxed));
        const std::uint64_t elapsed = timer::now_ns() - timer::time_base_ns();
        next_retrace.store(elapsed * retraces_per_second / ns_per_second + 1, std::memory_order_release);

        const bool started = vexil::game_started();
        if (!started) {
            const std::uint32_t frame_buffer = dummy_frame_buffers[dummy_index];
            dummy_index ^= 1;
            {
                std::lock_guard lock(events_mutex());
                vi::VideoState& next = vi::next_state_locked();
                next.mode = vi::built_in_mode();
                next.control = vi::built_in_control;
                next.frame_buffer = frame_buffer;
            }
            push_gfx_action(DummyWorkloadAction{frame_buffer});
        }
        push_gfx_action(ScreenUpdateAction{latched});
        {
            std::lock_guard lock(events_mutex());
            latched = vi::latch_registers(vi::next_state_locked(), latched);
            vi::present_next_locked();
            if (started) {
                const vi::VideoState& current = vi::current_state_locked();
                if (retraces_to_message == 1) {
                    enqueue_external_message(current.event_queue, current.event_message, false,
                                             MessageKind::VI);
                    retraces_to_message = current.retrace_count;
                } else {
                    --retraces_to_message;
                }
                post_ai_locked();
            }
        }
        if (callbacks().vi_callback != nullptr) {
            callbacks().vi_callback();
        }
    }
}

} // namespace drovik::events
