// The game's name-entry screen: the host notes when it runs, because the left stick and the
// arrow keys act as the D-pad there.
#pragma once

#include <cstdint>

namespace zanth::input {

// Stores the current game frame + 1 as the name-entry frame; the first time prints one line
// saying so. Returns the frame stored before (0 the first time).
std::uint64_t note_name_entry();

} // namespace zanth::input
