// The console library's memory-size query in the translated-function convention; the host table does
// not bind it.
#pragma once

#include "vexil/context.h"

#include <cstdint>

namespace vexil {

// v0 = 0x800000: the console's 8 MiB, as the boot word at 0x80000318 says.
void osGetMemSize_vexil(std::uint8_t* rdram, vexil_context* ctx);

} // namespace vexil
