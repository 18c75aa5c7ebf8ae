/*
 * Routes two host table entries to replaceable hooks. Each entry function hands its arguments
 * unchanged to its slot and returns the slot's answer, and install() fills both slots.
 */
#include "runtime/host_hook_slot.h"
#include "runtime/view_hooks.h"

namespace zanth::view_hooks {

namespace {

HostHookSlot set_frustum_hook;
HostHookSlot cull_planes_hook;

std::int32_t zanth_view_set_frustum(std::uint8_t* rdram, vexil_context* ctx) {
    return set_frustum_hook.call(rdram, ctx);
}

std::int32_t zanth_widen_cull_planes(std::uint8_t* rdram, vexil_context* ctx) {
    return cull_planes_hook.call(rdram, ctx);
}

// These constants exist for their initialisers, which bind the entries during static
// initialisation, before any call from main.
const bool bound_set_frustum =
    vexil::bind_host_function(&vexil_host_table::zanth_view_set_frustum, &zanth_view_set_frustum);
const bool bound_cull_planes =
    vexil::bind_host_function(&vexil_host_table::zanth_widen_cull_planes, &zanth_widen_cull_planes);

} // namespace

void install(vexil_host_hook_t set_frustum, vexil_host_hook_t widen_cull_planes) {
    set_frustum_hook.install(set_frustum);
    cull_planes_hook.install(widen_cull_planes);
}

} // namespace zanth::view_hooks
