// "vexil_alloc" and "vexil_free": mod code's access to the mod heap, in guest addresses.
#include "mods/guest_text.h"
#include "mods/heap.h"
#include "mods/mod_exports.h"
#include "runtime/guest_memory.h"
#include "runtime/host_args.h"
#include "runtime/mod_exports.h"

namespace vexil::mods {

namespace {

void vexil_alloc(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint8_t* block = heap_alloc(get_arg0(rdram, ctx));
    set_return(ctx, block == nullptr ? 0 : static_cast<std::int32_t>(guest_address_of(rdram, block)));
}

} // namespace

void free_heap_block(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t address = get_arg0(rdram, ctx);
    // Any 32-bit address lands inside the guest reservation; the heap ignores what is not its block.
    if (address != 0) heap_free(rdram + guest::offset(address));
}

void register_heap_exports() {
    overlays::add_export("vexil_alloc", vexil_alloc);
    overlays::add_export("vexil_free", free_heap_block);
}

} // namespace vexil::mods
