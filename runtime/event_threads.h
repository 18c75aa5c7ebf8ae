// The threads that stand in for the console's video interface and signal processor: the "Gfx Thread"
// (owner of the renderer context), the "SP Task Thread" (audio tasks) and the "VI Thread" (retraces at
// 60 per second).
#pragma once

#include "runtime/window_handle.h"

#include <cstdint>
#include <string>

namespace drovik::events {

// Starts the Gfx and SP Task Threads, waits until both are ready, then starts the VI Thread. A renderer
// that did not come up is shown to the player and ends the process with status 1.
void start_threads(std::uint8_t* rdram, WindowHandle window);
// Joins the Gfx Thread (after the renderer-shutdown signal) and the VI Thread, then stops the SP Task
// Thread.
void stop_threads();

// osSpTaskStartGo: a graphics task goes to the Gfx Thread as a copy, any other task to the SP Task
// Thread. The caller continues at once.
void submit_sp_task(std::uint8_t* rdram, std::uint32_t task_address);

// The text shown for a renderer setup result; empty for results without one.
std::string setup_failure_text(std::uint32_t setup_result, std::uint32_t chosen_api);

// The number of the next retrace since the time base.
std::uint64_t retrace_counter();

} // namespace drovik::events
