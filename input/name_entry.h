// The game's name-entry screen: the game notes every frame of it, because the left stick and the
// arrow keys act as the D-pad there.
#pragma once

#include <cstdint>

namespace zanth::input {

// Stores the current game frame + 1 as the name-entry stamp; the first time prints one line saying
// so. Returns the stamp stored before (0 the first time).
std::uint64_t note_name_entry();

// The screen ran on this frame or one of the five before it.
bool name_entry_active();

} // namespace zanth::input
