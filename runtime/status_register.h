// The guest status register for code that does not carry its own copy of these helpers (the game
// library's generated code inlines the same rules): only the float-register mode bit may change.
#pragma once

#include "vexil/context.h"

#include <cstdint>

namespace vexil {

inline constexpr std::uint32_t status_fr_bit = 1u << 26;

// A change of bit 26 moves the odd-float pointer (to f0's high half when clear, to f1 when set) and
// the float-mode flag; a change of any other bit prints "Unhandled status register bits changed" with
// those bits on standard output and ends the process with status 1.
void cop0_status_write(vexil_context* ctx, std::uint32_t value);
// The status word, sign-extended.
std::uint64_t cop0_status_read(const vexil_context* ctx);

} // namespace vexil
