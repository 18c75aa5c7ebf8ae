// Brings the console-OS layer up on the Game Start Thread, before the game's boot entry runs.
#pragma once

#include "runtime/window_handle.h"

#include <cstdint>

namespace drovik {

// Marks the calling thread as a game thread, starts the video, signal-processor and graphics threads
// (a renderer that does not come up ends the process), the Timer Thread and the thread cleaner.
void init(std::uint8_t* rdram, WindowHandle window);

} // namespace drovik
