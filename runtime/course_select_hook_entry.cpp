#include "runtime/course_select_hook.h"
#include "runtime/host_table.h"

#include <atomic>

namespace zanth::course_select_hook {

namespace {

std::atomic<vexil_host_hook_t> unlock_course_hook{nullptr};

std::int32_t zanth_unlock_course(std::uint8_t* rdram, vexil_context* ctx) {
    const vexil_host_hook_t hook = unlock_course_hook.load(std::memory_order_acquire);
    return hook != nullptr ? hook(rdram, ctx) : 0;
}

const bool bound_unlock_course =
    vexil::bind_host_function(&vexil_host_table::zanth_unlock_course, &zanth_unlock_course);

} // namespace

void install(vexil_host_hook_t unlock_course) {
    unlock_course_hook.store(unlock_course, std::memory_order_release);
}

} // namespace zanth::course_select_hook
