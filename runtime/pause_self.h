// The game's idle loop: the calling guest thread waits for external messages, delivers them and lets
// any thread they woke run.
#pragma once

#include <cstdint>

namespace drovik::threads {

// Never returns (host table entry `pause_self`); a destroyed idle thread ends at its next wake-up.
[[noreturn]] void pause_self(std::uint8_t* rdram);
// One step of it: waits without limit, or at most 1 ms, for one external message.
void pause_self_step(std::uint8_t* rdram);
void pause_self_step_timed(std::uint8_t* rdram);

} // namespace drovik::threads
