// Cheats: test aids that change the running game, each switched on for one run by its
// command-line flag.
#pragma once

#include <string_view>

namespace zanth::cheats {

struct CheatInfo {
    std::string_view key;   // name in "cheats.cfg" and the control console
    std::string_view flag;  // command-line flag
    std::string_view label; // title in the settings menu
};

constexpr int kCheatCount = 5;

// Row 0 to 4 of the cheat table; the index is also the cheat's bit number.
const CheatInfo& cheat_entry(int index);

// When the word is one of the cheats' flags, switches that cheat on and returns true.
bool parse_flag(std::string_view word);

// Whether the cheat of that index is on now.
bool is_on(int index);

} // namespace zanth::cheats
