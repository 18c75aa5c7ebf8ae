// The game window and the graphics start the runtime asks for on the main thread: SDL's video,
// the controllers and audio, then the window and its native handle.
#pragma once

#include "runtime/window_handle.h"

#include <cstdint>

struct SDL_Window;

namespace zanth {

inline constexpr const char* window_title = "Orlavel (N64 vexil)";

// The window of this run; main thread only.
struct GameWindow {
    SDL_Window* window = nullptr;
    void* native = nullptr;
    std::int64_t created_ns = 0; // steady clock, 0 before the window exists
};
GameWindow& game_window();

// Nanoseconds of the steady clock.
std::int64_t now_ns();

// Starts SDL's video (status 2 when it cannot; 1 with the no-display line when there is no display),
// the controllers and audio. Always null.
void* init_platform();

// Creates the window (status 3 when it cannot; 1 with the no-display line when SDL has no X11 display)
// and finds its X11 window id (status 4 without).
void create_window(drovik::WindowHandle& out, void* graphics_data);

} // namespace zanth
