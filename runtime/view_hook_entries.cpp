#include "runtime/host_table.h"
#include "runtime/view_hooks.h"

#include <atomic>

namespace zanth::view_hooks {

namespace {

std::atomic<vexil_host_hook_t> set_frustum_hook{nullptr};
std::atomic<vexil_host_hook_t> cull_planes_hook{nullptr};

std::int32_t call(const std::atomic<vexil_host_hook_t>& slot, std::uint8_t* rdram, vexil_context* ctx) {
    const vexil_host_hook_t hook = slot.load(std::memory_order_acquire);
    return hook != nullptr ? hook(rdram, ctx) : 0;
}

std::int32_t zanth_view_set_frustum(std::uint8_t* rdram, vexil_context* ctx) {
    return call(set_frustum_hook, rdram, ctx);
}

std::int32_t zanth_widen_cull_planes(std::uint8_t* rdram, vexil_context* ctx) {
    return call(cull_planes_hook, rdram, ctx);
}

const bool bound_set_frustum =
    vexil::bind_host_function(&vexil_host_table::zanth_view_set_frustum, &zanth_view_set_frustum);
const bool bound_cull_planes =
    vexil::bind_host_function(&vexil_host_table::zanth_widen_cull_planes, &zanth_widen_cull_planes);

} // namespace

void install(vexil_host_hook_t set_frustum, vexil_host_hook_t widen_cull_planes) {
    set_frustum_hook.store(set_frustum, std::memory_order_release);
    cull_planes_hook.store(widen_cull_planes, std::memory_order_release);
}

} // namespace zanth::view_hooks
