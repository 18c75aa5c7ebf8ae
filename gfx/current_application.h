// The renderer application and guest memory as the renderer context published them once setup
// succeeded, for what runs outside the graphics thread: Alt+Enter on the main thread and the capture.
// The window's fullscreen state follows the fullscreen option through the two functions here only.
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
// How many times Alt+Enter flipped the fullscreen option: the menu reads the option again when it
// moved.
extern std::atomic<std::uint32_t> fullscreen_toggles;

// Alt+Enter: flips the fullscreen option and the renderer's window with it ("[zanth] fullscreen on|off"
// with --verbose); nothing before the renderer is up. Not saved: the menu's choice is.
void toggle_fullscreen();

// Brings the application's window to the fullscreen option. Whether it must switch is decided by the
// window's own state, not by what was last applied, so that a switch by Alt+Enter in between (the
// option flipped, then set back by the menu) is never taken for no change. Runs on the graphics
// thread while Alt+Enter runs on the main thread: one switch at a time, each with the option as it
// then stands, so the window ends on the option's last value.
void follow_fullscreen_option(Lumara::Application& application);

} // namespace zanth::gfx
