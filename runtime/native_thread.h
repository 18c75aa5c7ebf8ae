// Naming and classing the runtime's host threads.
#pragma once

#include <string_view>

namespace drovik::threads {

// Host priority levels of the runtime's threads. They are validated only, never applied: the host
// scheduler does better without them.
inline constexpr int vi_thread_priority = 4;
inline constexpr int timer_thread_priority = 3;
inline constexpr int guest_thread_priority = 2;
inline constexpr int sp_task_thread_priority = 1;
inline constexpr int gfx_thread_priority = 1;

// Names the calling host thread; the system keeps at most 15 bytes of it.
void set_native_name(std::string_view name);
// Throws std::invalid_argument "Invalid thread priority!" for a level above 4.
void set_native_priority(int level);

} // namespace drovik::threads
