#include "runtime/draw_distance_hooks.h"
#include "runtime/host_table.h"

#include <atomic>

namespace zanth::draw_distance_hooks {

namespace {

std::atomic<vexil_host_hook_t> mesh_queue_emit_hook{nullptr};
std::atomic<vexil_host_hook_t> mem_alloc_hook{nullptr};
std::atomic<vexil_host_hook_t> alloc_mtx_hook{nullptr};
std::atomic<vexil_host_hook_t> frame_end_hook{nullptr};

std::int32_t call(const std::atomic<vexil_host_hook_t>& slot, std::uint8_t* rdram, vexil_context* ctx) {
    const vexil_host_hook_t hook = slot.load(std::memory_order_acquire);
    return hook != nullptr ? hook(rdram, ctx) : 0;
}

std::int32_t zanth_mesh_queue_emit(std::uint8_t* rdram, vexil_context* ctx) {
    return call(mesh_queue_emit_hook, rdram, ctx);
}

std::int32_t zanth_mem_alloc(std::uint8_t* rdram, vexil_context* ctx) {
    return call(mem_alloc_hook, rdram, ctx);
}

std::int32_t zanth_gfx_alloc_mtx(std::uint8_t* rdram, vexil_context* ctx) {
    return call(alloc_mtx_hook, rdram, ctx);
}

std::int32_t zanth_gfx_frame_end(std::uint8_t* rdram, vexil_context* ctx) {
    return call(frame_end_hook, rdram, ctx);
}

const bool bound_mesh_queue_emit =
    vexil::bind_host_function(&vexil_host_table::zanth_mesh_queue_emit, &zanth_mesh_queue_emit);
const bool bound_mem_alloc = vexil::bind_host_function(&vexil_host_table::zanth_mem_alloc, &zanth_mem_alloc);
const bool bound_alloc_mtx =
    vexil::bind_host_function(&vexil_host_table::zanth_gfx_alloc_mtx, &zanth_gfx_alloc_mtx);
const bool bound_frame_end =
    vexil::bind_host_function(&vexil_host_table::zanth_gfx_frame_end, &zanth_gfx_frame_end);

} // namespace

void install(vexil_host_hook_t mesh_queue_emit, vexil_host_hook_t mem_alloc, vexil_host_hook_t alloc_mtx,
             vexil_host_hook_t frame_end) {
    mesh_queue_emit_hook.store(mesh_queue_emit, std::memory_order_release);
    mem_alloc_hook.store(mem_alloc, std::memory_order_release);
    alloc_mtx_hook.store(alloc_mtx, std::memory_order_release);
    frame_end_hook.store(frame_end, std::memory_order_release);
}

} // namespace zanth::draw_distance_hooks
