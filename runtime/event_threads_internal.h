// The bodies of the event threads and what they share with their start, inside the events unit.
#pragma once

#include "runtime/lightweight_semaphore.h"
#include "runtime/os_task.h"
#include "runtime/renderer_context.h"
#include "runtime/window_handle.h"

#include <cstdint>

namespace drovik::events {

struct RendererStatus {
    std::uint32_t setup_result;
    std::uint32_t chosen_api;
};
// Written by the Gfx Thread before it signals that graphics are ready.
RendererStatus renderer_status();

void gfx_thread_func(std::uint8_t* rdram, WindowHandle window, LightweightSemaphore* ready);
void sp_task_thread_func(std::uint8_t* rdram, LightweightSemaphore* ready);
void vi_thread_func(std::uint8_t* rdram);

// Hands a non-graphics task to the SP Task Thread; a null task ends it.
void queue_sp_task(const OSTask* task);
void stop_sp_task_thread();

} // namespace drovik::events
