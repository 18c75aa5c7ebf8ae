#include "runtime/draw_distance_hooks.h"
#include "runtime/host_hook_slot.h"

namespace zanth::draw_distance_hooks {

namespace {

HostHookSlot mesh_queue_emit_hook;
HostHookSlot mem_alloc_hook;
HostHookSlot alloc_mtx_hook;
HostHookSlot frame_end_hook;

std::int32_t zanth_mesh_queue_emit(std::uint8_t* rdram, vexil_context* ctx) {
    return mesh_queue_emit_hook.call(rdram, ctx);
}

std::int32_t zanth_mem_alloc(std::uint8_t* rdram, vexil_context* ctx) {
    return mem_alloc_hook.call(rdram, ctx);
}

std::int32_t zanth_gfx_alloc_mtx(std::uint8_t* rdram, vexil_context* ctx) {
    return alloc_mtx_hook.call(rdram, ctx);
}

std::int32_t zanth_gfx_frame_end(std::uint8_t* rdram, vexil_context* ctx) {
    return frame_end_hook.call(rdram, ctx);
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
    mesh_queue_emit_hook.install(mesh_queue_emit);
    mem_alloc_hook.install(mem_alloc);
    alloc_mtx_hook.install(alloc_mtx);
    frame_end_hook.install(frame_end);
}

} // namespace zanth::draw_distance_hooks
