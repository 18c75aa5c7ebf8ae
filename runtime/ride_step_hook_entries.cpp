/*
 * Forwards the two physics-step entries to whatever hook their slots hold at the time of the call;
 * the entries themselves are bound once, during static initialisation.
 */
#include "runtime/host_hook_slot.h"
#include "runtime/ride_step_hooks.h"

namespace zanth::ride_step_hooks {

namespace {

HostHookSlot begin_hook;
HostHookSlot end_hook;

std::int32_t zanth_ride_step_begin(std::uint8_t* rdram, vexil_context* ctx) {
    return begin_hook.call(rdram, ctx);
}

std::int32_t zanth_ride_step_end(std::uint8_t* rdram, vexil_context* ctx) {
    return end_hook.call(rdram, ctx);
}

const bool bound_begin =
    vexil::bind_host_function(&vexil_host_table::zanth_ride_step_begin, &zanth_ride_step_begin);
const bool bound_end = vexil::bind_host_function(&vexil_host_table::zanth_ride_step_end, &zanth_ride_step_end);

} // namespace

// Replaces both slots on each call, so changing one hook means passing the other again.
void install(vexil_host_hook_t begin, vexil_host_hook_t end) {
    begin_hook.install(begin);
    end_hook.install(end);
}

} // namespace zanth::ride_step_hooks
