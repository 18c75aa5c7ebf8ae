/*
 * Connects seven host table entries to hooks that are installed later. Each entry function
 * forwards the guest memory and context to its own slot and returns the slot's answer, and the two
 * install functions fill the slots, four and three at a time. The bindings are made during static
 * initialisation, so installing or removing a hook changes a slot and leaves the table alone.
 */
#include "runtime/draw_distance_hooks.h"
#include "runtime/host_hook_slot.h"

namespace zanth::draw_distance_hooks {

namespace {

// The slots stand before the bindings because objects in one unit are initialised in order, so
// each slot exists by the time its entry is bound.
HostHookSlot mesh_queue_emit_hook;
HostHookSlot mem_alloc_hook;
HostHookSlot alloc_mtx_hook;
HostHookSlot frame_end_hook;
HostHookSlot draw_items_hook;
HostHookSlot visibility_in_box_hook;
HostHookSlot find_item_hook;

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

std::int32_t zanth_world_draw_items(std::uint8_t* rdram, vexil_context* ctx) {
    return draw_items_hook.call(rdram, ctx);
}

std::int32_t zanth_world_set_visibility_in_box(std::uint8_t* rdram, vexil_context* ctx) {
    return visibility_in_box_hook.call(rdram, ctx);
}

std::int32_t zanth_world_find_item(std::uint8_t* rdram, vexil_context* ctx) {
    return find_item_hook.call(rdram, ctx);
}

// These constants exist for their initialisers, which make the bind calls at start-up; their
// values are not read here.
const bool bound_mesh_queue_emit =
    vexil::bind_host_function(&vexil_host_table::zanth_mesh_queue_emit, &zanth_mesh_queue_emit);
const bool bound_mem_alloc = vexil::bind_host_function(&vexil_host_table::zanth_mem_alloc, &zanth_mem_alloc);
const bool bound_alloc_mtx =
    vexil::bind_host_function(&vexil_host_table::zanth_gfx_alloc_mtx, &zanth_gfx_alloc_mtx);
const bool bound_frame_end =
    vexil::bind_host_function(&vexil_host_table::zanth_gfx_frame_end, &zanth_gfx_frame_end);
const bool bound_draw_items =
    vexil::bind_host_function(&vexil_host_table::zanth_world_draw_items, &zanth_world_draw_items);
const bool bound_visibility_in_box = vexil::bind_host_function(
    &vexil_host_table::zanth_world_set_visibility_in_box, &zanth_world_set_visibility_in_box);
const bool bound_find_item =
    vexil::bind_host_function(&vexil_host_table::zanth_world_find_item, &zanth_world_find_item);

} // namespace

// Replaces all four hooks on every call, so a null argument removes one installed earlier; to
// change a single hook, pass the other three again. The slots are set one after another, not as
// one step.
void install(vexil_host_hook_t mesh_queue_emit, vexil_host_hook_t mem_alloc, vexil_host_hook_t alloc_mtx,
             vexil_host_hook_t frame_end) {
    mesh_queue_emit_hook.install(mesh_queue_emit);
    mem_alloc_hook.install(mem_alloc);
    alloc_mtx_hook.install(alloc_mtx);
    frame_end_hook.install(frame_end);
}

// Touches only the three world slots, so it can run before or after install.
void install_world_hooks(vexil_host_hook_t draw_items, vexil_host_hook_t set_visibility_in_box,
                         vexil_host_hook_t find_item) {
    draw_items_hook.install(draw_items);
    visibility_in_box_hook.install(set_visibility_in_box);
    find_item_hook.install(find_item);
}

} // namespace zanth::draw_distance_hooks
