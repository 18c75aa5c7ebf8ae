// The game-entry callbacks the runtime runs on its Game Start Thread: the boot words the host
// owns and the game library's boot entry.
#pragma once

#include "vexil/context.h"

#include <cstdint>

namespace zanth {

// Keeps `rdram`, then runs the loaded game library's boot entry; `entry_state` follows it.
void run_boot_entry(std::uint8_t* rdram, vexil_context* ctx);

// Writes the TV type word at guest 0x80000300.
void set_tv_type(std::uint8_t* rdram, vexil_context* ctx);

// The TV type of this run: "--tv" when given, else NTSC until an edition names its own.
std::uint32_t run_tv_type();

} // namespace zanth
