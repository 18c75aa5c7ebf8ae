// Entry points of the count register and timers in the translated-function convention that the host
// table does not bind (osSetTime, writing the count register, osStopTimer); the table's own timer
// entries are bound in timer_entries.cpp.
#pragma once

#include "vexil/context.h"

#include <cstdint>

namespace vexil {

// (a0:a1) = the new time.
void set_time_entry(std::uint8_t* rdram, vexil_context* ctx);
// a0 = the value; the count register cannot be written, so it is ignored.
void write_count_entry(std::uint8_t* rdram, vexil_context* ctx);
// a0 = the timer; v0 = 0.
void stop_timer_entry(std::uint8_t* rdram, vexil_context* ctx);

} // namespace vexil
