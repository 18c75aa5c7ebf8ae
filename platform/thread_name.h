// Names the calling thread for debuggers, crash reports and the process's task list.
#pragma once

#include <string>
#include <string_view>

namespace zanth::platform {

// The longest name the system keeps, in bytes; longer names are cut to it.
inline constexpr std::size_t max_thread_name_bytes = 15;

// Sets the calling thread's name, cut to max_thread_name_bytes (never inside a UTF-8 character).
// Returns false when the system refused it.
bool set_current_thread_name(std::string_view name);

// The calling thread's name as the system holds it (empty when it cannot be read).
std::string current_thread_name();

} // namespace zanth::platform
