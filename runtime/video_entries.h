// Entry points of the video interface in the translated-function convention that the host table does
// not bind; the table's own video and task entries are bound in video_entries.cpp.
#pragma once

#include "vexil/context.h"

#include <cstdint>

namespace vexil {

// v0 = the next video state's frame buffer address.
void get_next_framebuffer_entry(std::uint8_t* rdram, vexil_context* ctx);
// a0 low byte: set or clear the next video state's y-scale-off flag.
void set_y_scale_off_entry(std::uint8_t* rdram, vexil_context* ctx);
// Gives up the host processor until the next retrace has come.
void wait_for_retrace_entry(std::uint8_t* rdram, vexil_context* ctx);

} // namespace vexil
