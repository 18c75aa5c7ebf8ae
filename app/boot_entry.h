// The game-entry callbacks the runtime runs on its Game Start Thread: the boot words the host
// owns and the active code class's boot entry.
#pragma once

#include "vexil/context.h"

#include <cstdint>

namespace zanth {

// Keeps `rdram`, places the active edition's main sections, then runs its code class's boot
// entry; `entry_state` follows it.
void run_boot_entry(std::uint8_t* rdram, vexil_context* ctx);

// Writes the TV type word at guest 0x80000300.
void set_tv_type(std::uint8_t* rdram, vexil_context* ctx);

} // namespace zanth
