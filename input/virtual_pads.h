// Two virtual game controllers ("vpad", "vpad2") and key taps ("key") for the control console. They
// reach the game the way real controllers and keys do; the words run on the main thread.
#pragma once

#include <string>
#include <string_view>

namespace zanth::input {

// "vpad" (slot 0) or "vpad2" (slot 1): "attach", "detach", "button NAME 0|1", "axis NAME VALUE";
// fills the whole reply.
void ctl_vpad(std::string& reply, std::string_view args, int slot);

// "key NAME": a key-down and a key-up of the named key pushed onto SDL's event queue; fills the
// whole reply.
void ctl_key(std::string& reply, std::string_view args);

} // namespace zanth::input
