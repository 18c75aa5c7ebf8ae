// Step mode's two game hooks, host table entries 89 and 90, at the start and the end of the game's
// physics step. No edition gives the step word they would set, so a step-mode ride ends, with
// "step-invalid-profile", at the first begin hook the game calls while one is installed.
#pragma once

#include "vexil/host_table.h"

#include <cstdint>
#include <string>

namespace zanth::ride {

std::int32_t zanth_ride_step_begin(std::uint8_t* rdram, vexil_context* ctx);
std::int32_t zanth_ride_step_end(std::uint8_t* rdram, vexil_context* ctx);

// Fails the running step-mode ride with `word` (error code `code`): it stops and the hold is released.
void fail_step(const std::string& word, std::uint32_t code);

// Puts both hooks into the host table's entries.
void install_step_hooks();

} // namespace zanth::ride
