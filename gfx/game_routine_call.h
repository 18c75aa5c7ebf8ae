// Running one of the game's own routines from inside a hook on it: a guard tells the hook, which the
// routine calls on entry, to let the routine's body run.
#pragma once

#include <cstdint>

struct vexil_context;

namespace zanth::gamehooks {

// Calls the game's routine at `address` with the hook's memory and context while `guard` is set; the
// guard is clear again afterwards, also when the routine throws.
void run_game_routine(std::uint32_t address, bool& guard, std::uint8_t* rdram, vexil_context* ctx);

} // namespace zanth::gamehooks
