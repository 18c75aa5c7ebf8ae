// The guest's float rounding mode and the host's: generated code reads and writes the guest's float
// control register through these. The mode belongs to the host thread that runs the guest thread.
#pragma once

#include <cstdint>

namespace N64Vexil {

// The guest's rounding-mode field for the host's current mode: 0 to nearest, 1 toward zero, 2 upward,
// 3 downward (any other host mode reads as 0).
uint32_t get_fpu_rounding_mode();

// Sets the host's rounding mode from the low two bits of `value` by the same numbering; the other bits
// are ignored.
void set_fpu_rounding_mode(uint32_t value);

} // namespace N64Vexil
