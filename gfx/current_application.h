// The renderer application and guest memory as the renderer context published them once setup
// succeeded, for what runs outside the graphics thread: Alt+Enter on the main thread and the capture.
#pragma once

#include "gfx/lumara_config.h"

#include <atomic>
#include <cstdint>

namespace Lumara {
class Application;
} // namespace Lumara

namespace zanth::gfx {

extern std::atomic<Lumara::Application*> current_application;
extern std::atomic<std::uint8_t*> current_rdram;
// The options as last applied to the renderer; the graphics thread's only.
extern AppliedOptions last_applied_options;

// Alt+Enter: flips the fullscreen option and the renderer's window with it ("[zanth] fullscreen on|off"
// with --verbose); nothing before the renderer is up.
void toggle_fullscreen();

} // namespace zanth::gfx
