// Text from a file (a ROM header) made safe for a terminal or a log.
#pragma once

#include <string>
#include <string_view>

namespace zanth {

// `text` with every byte outside 0x20-0x7E replaced by "?", so that a crafted file
// cannot send control sequences to the player's terminal.
std::string printable_text(std::string_view text);

} // namespace zanth
