/*
 * Starts and stops the graphics, task and video threads, and routes each submitted task to one of
 * the first two. Start-up waits on one semaphore per thread, then reads the renderer status; the
 * video thread starts only when the setup result is 0, and any other result ends the process.
 * Shutdown joins the threads in a fixed order and skips those that were never started.
 */
#include "runtime/event_threads.h"

#include "runtime/error_handling.h"
#include "runtime/event_threads_internal.h"
#include "runtime/gfx_actions.h"
#include "runtime/guest_memory.h"
#include "runtime/lightweight_semaphore.h"
#include "runtime/os_task.h"

#include <cstdio>
#include <cstring>
#include <thread>

namespace drovik::events {

namespace {

std::thread gfx_thread;
std::thread sp_task_thread;
std::thread vi_thread;
// Never destroyed: the threads signal them as their last use, which may race with the waiter's return.
LightweightSemaphore& graphics_ready = *new LightweightSemaphore(0, guest_semaphore_spins);
LightweightSemaphore& tasks_ready = *new LightweightSemaphore(0, guest_semaphore_spins);

} // namespace

std::string setup_failure_text(std::uint32_t setup_result, std::uint32_t chosen_api) {
    constexpr const char* update_hint = "\nPlease make sure your GPU drivers and your OS are up to date.";
    switch (setup_result) {
    case 1:
        return "Failed to load dynamic libraries. Make sure the DLLs are next to the vexil executable.";
    case 2:
        return renderer::graphics_api_name(chosen_api) +
               " is not supported on this platform. Please select a different graphics API.";
    case 3:
        return "Unable to initialize " + renderer::graphics_api_name(chosen_api) + "." + update_hint;
    case 4:
        return std::string("Unable to find compatible graphics device.") + update_hint;
    default:
        return {};
    }
}

void start_threads(std::uint8_t* rdram, WindowHandle window) {
    gfx_thread = std::thread(gfx_thread_func, rdram, window, &graphics_ready);
    sp_task_thread = std::thread(sp_task_thread_func, rdram, &tasks_ready);
    // This wait must come before renderer_status is read, since the Gfx Thread writes the status
    // before it signals.
    graphics_ready.wait();
    tasks_ready.wait();
    const RendererStatus status = renderer_status();
    if (status.setup_result == 0) {
        vi_thread = std::thread(vi_thread_func, rdram);
        return;
    }
    const std::string text = "An error has been encountered on startup: " +
                             setup_failure_text(status.setup_result, status.chosen_api);
    error_handling::message_box(text.c_str());
    // Nothing above this thread could carry on without a renderer: end here rather than unwind.
    std::fprintf(stderr, "Failed to initialize the renderer\n");
    error_handling::exit_with_status("runtime/event_threads", __LINE__, "start_threads", 1);
}

void stop_threads() {
    // The join blocks until the Gfx Thread has ended, so the renderer-shutdown signal must come
    // first. A thread that was never started is not joinable, and joining it would throw.
    if (gfx_thread.joinable()) {
        gfx_thread.join();
    }
    if (vi_thread.joinable()) {
        vi_thread.join();
    }
    // The stop request comes before the join, which would otherwise wait on a thread still serving
    // tasks.
    stop_sp_task_thread();
    if (sp_task_thread.joinable()) {
        sp_task_thread.join();
    }
}

void submit_sp_task(std::uint8_t* rdram, std::uint32_t task_address) {
    const auto* task = reinterpret_cast<const OSTask*>(rdram + vexil::guest::offset(task_address));
    if (task->type == graphics_task_type) {
        SpTaskAction action{};
        // Copied here because the action outlasts this call, and the guest may reuse its task
        // memory as soon as it continues.
        std::memcpy(&action.task, task, sizeof(OSTask));
        push_gfx_action(action);
        return;
    }
    // Passes a pointer into guest memory; no copy is made at this point.
    queue_sp_task(task);
}

} // namespace drovik::events
