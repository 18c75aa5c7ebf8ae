// Virtual game controllers and key taps for the control console's "vpad", "vpad2" and "key" words,
// run on the main thread. Stand-in: neither is built yet; each word answers that it is not.
#pragma once

#include <string>
#include <string_view>

namespace zanth::input {

// "vpad" (slot 0) or "vpad2" (slot 1) with its argument text; fills the whole reply.
void ctl_vpad(std::string& reply, std::string_view args, int slot);

// "key NAME": one tap of the named key; fills the whole reply.
void ctl_key(std::string& reply, std::string_view args);

} // namespace zanth::input
