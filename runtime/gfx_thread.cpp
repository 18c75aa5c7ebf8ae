// The "Gfx Thread": creates the renderer context and makes every call on it, driven by the action queue.
#include "platform/crash_signals.h"
#include "runtime/event_threads_internal.h"
#include "runtime/events.h"
#include "runtime/game_status.h"
#include "runtime/gfx_actions.h"
#include "runtime/graphics_config.h"
#include "runtime/native_thread.h"
#include "runtime/runtime_callbacks.h"
#include "runtime/task_phase_messages.h"

#include <atomic>
#include <type_traits>

namespace drovik {

namespace {

std::atomic<std::uint32_t> setup_result{0};
std::atomic<std::uint32_t> chosen_api{0};
// Only the Gfx Thread writes it, and the renderer reads it on the same thread.
ViRegisters shown_registers;

// The Gfx Thread checks the exit flag at least this often.
constexpr std::int64_t action_wait_us = 1000;

void run_graphics_task(renderer::RendererContext& context, const OSTask& task) {
    const std::uint32_t key = task.data_ptr;
    events::post_task_phase_messages(key, 0);
    context.send_dl(&task);
    events::post_sp_done();
    events::post_dp_done();
    events::post_task_phase_messages(key, 1);
    events::post_task_phase_messages(key, 2);
}

} // namespace

const ViRegisters* renderer::current_vi_registers() {
    return &shown_registers;
}

events::RendererStatus events::renderer_status() {
    return {setup_result.load(std::memory_order_acquire), chosen_api.load(std::memory_order_acquire)};
}

void events::gfx_thread_func(std::uint8_t* rdram, WindowHandle window, LightweightSemaphore* ready) {
    zanth::platform::add_crash_stack_for_thread();
    threads::set_native_name("Gfx Thread");
    threads::set_native_priority(threads::gfx_thread_priority);
    renderer::GraphicsConfig applied = renderer::current_graphics_config();
    std::unique_ptr<renderer::RendererContext> context =
        renderer::create_render_context(rdram, window, applied.developer_mode);
    chosen_api.store(context->get_chosen_api(), std::memory_order_release);
    if (!context->valid()) {
        setup_result.store(context->get_setup_result(), std::memory_order_release);
        ready->signal();
        return;
    }
    if (events::callbacks().gfx_init_callback != nullptr) {
        events::callbacks().gfx_init_callback();
    }
    if (rsp::callbacks().init != nullptr) {
        rsp::callbacks().init();
    }
    ready->signal();

    GfxAction action;
    while (!vexil::exited.load()) {
        if (!wait_gfx_action(action, action_wait_us)) {
            continue;
        }
        std::visit(
            [&](auto& payload) {
                using Kind = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<Kind, SpTaskAction>) {
                    run_graphics_task(*context, payload.task);
                } else if constexpr (std::is_same_v<Kind, ScreenUpdateAction>) {
                    shown_registers = payload.registers;
                    context->update_screen();
                    renderer::store_reported_values(context->get_display_framerate(),
                                                    context->get_resolution_scale());
                } else if constexpr (std::is_same_v<Kind, UpdateConfigAction>) {
                    const renderer::GraphicsConfig fresh = renderer::current_graphics_config();
                    if (context->update_config(applied, fresh)) {
                        applied = fresh;
                    }
                } else {
                    context->send_dummy_workload(payload.frame_buffer);
                }
            },
            action);
    }
    vexil::gfx_shutdown_semaphore.wait();
    context->shutdown();
}

} // namespace drovik
