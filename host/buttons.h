// Button combinations such as "A+B+SRIGHT", as used by "--press" and the control
// console's press commands.
#pragma once

#include <string_view>

namespace zanth {

// Turns a combination of '+'-separated pieces into N64 button bits. Stick pieces
// ("SUP", "SDOWN", "SLEFT", "SRIGHT") overwrite `stick_x` / `stick_y`; an axis no piece
// names keeps the caller's value. An unknown (or empty) piece is reported on standard
// error as "[zanth] unknown button %s" and adds nothing.
int parse_buttons(std::string_view text, float& stick_x, float& stick_y);

} // namespace zanth
