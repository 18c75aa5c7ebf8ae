// Cheats: test aids that change the running game, each switched on for one run by its
// command-line flag or by the control console. Stand-in: "cheats.cfg" is not built yet, so a
// change made at run time holds for this run only.
#pragma once

#include <string>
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

// Whether this game has the cheat: indexes 0 to 3 (the fifth row is a cheat it lacks).
bool is_listed(int index);

// Turns a listed cheat on or off and logs the change; an unlisted cheat or no change does nothing.
void set_cheat(int index, bool on);

// The keys of the listed cheats that are on, in index order, joined by ", "; empty when none is.
std::string on_list();

} // namespace zanth::cheats
