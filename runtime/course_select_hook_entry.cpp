/*
 * Binds one host table entry during static initialisation to a function that forwards each call to
 * a hook slot; install changes only the slot, so the binding stays as it is.
 */
#include "runtime/course_select_hook.h"
#include "runtime/host_hook_slot.h"

namespace zanth::course_select_hook {

namespace {

HostHookSlot unlock_course_hook;

std::int32_t zanth_unlock_course(std::uint8_t* rdram, vexil_context* ctx) {
    return unlock_course_hook.call(rdram, ctx);
}

const bool bound_unlock_course =
    vexil::bind_host_function(&vexil_host_table::zanth_unlock_course, &zanth_unlock_course);

} // namespace

void install(vexil_host_hook_t unlock_course) {
    unlock_course_hook.install(unlock_course);
}

} // namespace zanth::course_select_hook
