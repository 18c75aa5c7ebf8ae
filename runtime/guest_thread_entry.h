// Runs a guest function as the body of a guest thread.
#pragma once

#include <cstdint>

namespace vexil {

// Runs the translated function at `entry` with a fresh register file (sp = stack_pointer,
// a0 = argument), after the current game's thread-create callback. A game must have been chosen
// (std::bad_optional_access otherwise); an entry that the game library does not hold ends the process.
void run_guest_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t stack_pointer,
                            std::uint32_t argument);

} // namespace vexil
