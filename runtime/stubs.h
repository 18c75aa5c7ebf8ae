// Stand-ins for console-library internals that the game links but never needs on the host. Each
// counts its calls, names itself on standard error for its first three calls and gives a fixed result.
#pragma once

#include "vexil/context.h"

#include <cstdint>

namespace vexil::stubs {

// The controller library's __osContGetInitData, which the table does not carry: v0 = 0.
void os_cont_get_init_data(std::uint8_t* rdram, vexil_context* ctx);

} // namespace vexil::stubs
