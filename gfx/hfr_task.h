// The interpolation hooks around each graphics task: set-up before the renderer interprets the
// task (installing the per-command hook), the per-command hook itself, and the bookkeeping after.
// They run on the graphics thread.
#pragma once

#include <cstdint>

namespace Lumara {
struct State;
} // namespace Lumara

namespace zanth::hfr {

// Stand-ins: the interpolation is not built yet; they do nothing and install no hook.
void begin_task(Lumara::State* state, std::uint8_t* rdram, std::uint32_t display_list);
void on_command(std::uint64_t user, Lumara::State* state, std::uint32_t address, std::uint32_t w0,
                std::uint32_t w1);
void end_task(Lumara::State* state);

} // namespace zanth::hfr
