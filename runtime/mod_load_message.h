// The message that tells the player why the mods did not load at a game's start.
#pragma once

#include "runtime/mod_system.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vexil {

// Past this many failures the rest are counted, not listed: thousands of copies of one mod would
// otherwise fill the message box and the terminal.
inline constexpr std::size_t listed_mod_load_failures = 5;

// "Error loading mods:", a blank line, then one line per failure: the mod's display name (its id when
// the mod system has no details for it), ": ", the error's text and, when there is a detail, " (" the
// detail ")". After `listed_mod_load_failures` lines, one "and N more" line. Takes the mod-manager
// mutex for each display name.
std::string mod_load_message(const std::vector<ModLoadFailure>& errors);

} // namespace vexil
