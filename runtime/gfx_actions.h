// Work for the Gfx Thread, which makes every call on the renderer context. Any thread may push.
#pragma once

#include "runtime/os_task.h"
#include "runtime/vi_registers.h"

#include <cstdint>
#include <variant>

namespace drovik::events {

// A copy of the game's graphics task, so the game may reuse its record once the task is done.
struct SpTaskAction {
    OSTask task;
};
// The registers latched at a retrace.
struct ScreenUpdateAction {
    ViRegisters registers;
};
struct UpdateConfigAction {};
// A frame while no game runs.
struct DummyWorkloadAction {
    std::uint32_t frame_buffer;
};

using GfxAction = std::variant<SpTaskAction, ScreenUpdateAction, UpdateConfigAction, DummyWorkloadAction>;

void push_gfx_action(const GfxAction& action);
// Waits at most `microseconds` for an action; false when none came.
bool wait_gfx_action(GfxAction& action, std::int64_t microseconds);

} // namespace drovik::events
