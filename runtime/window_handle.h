// The host window as the runtime sees it.
#pragma once

#include <cstdint>

namespace drovik {

struct WindowHandle {
    // The native window (an X11 window id or Wayland surface held as a pointer value).
    void* window = nullptr;
    std::uint32_t thread_id = 0;
};

// A null window with this thread id asks the runtime to create the window through `create_window`.
inline constexpr std::uint32_t no_window_thread = 0xFFFF'FFFFu;

} // namespace drovik
