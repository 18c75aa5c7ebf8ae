// Binding presets and the control console's "preset" and "bind" words (main thread). Stand-in:
// applying presets and binding from the console are not built yet; each answers that it is not.
#pragma once

#include <string>
#include <string_view>

namespace zanth::input {

// Applies the named preset; returns the reply ("err ..." on failure).
std::string apply_preset(std::string_view name);

// "bind INPUT FIELD[,FIELD..]" (the text after the word); returns the reply.
std::string ctl_bind(std::string_view args);

} // namespace zanth::input
