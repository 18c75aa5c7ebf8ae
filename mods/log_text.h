// Text read from a mod package or a mod list, made fit for a log line.
#pragma once

#include <string>
#include <string_view>

namespace vexil::mods {

// Ill-formed UTF-8 becomes U+FFFD and control characters (C0, DEL, C1) are written as "\xNN" or
// "\u00NN", so that nothing a file holds can send a control sequence to the player's terminal.
std::string log_text(std::string_view text);

} // namespace vexil::mods
