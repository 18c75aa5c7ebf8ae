/*
 * Answers the host table's osVirtualToPhysical entry: reads the first argument, maps it and
 * returns it zero-extended, so 0x80001000 gives 0x00001000.
 */
#include "runtime/virtual_to_physical.h"

#include "runtime/host_args.h"
#include "runtime/host_table.h"

namespace drovik {

namespace {

void os_virtual_to_physical(std::uint8_t* rdram, vexil_context* ctx) {
    vexil::set_return_zero_extended(ctx, virtual_to_physical(vexil::get_arg0(rdram, ctx)));
}

const bool virtual_to_physical_bound =
    vexil::bind_host_function(&vexil_host_table::osVirtualToPhysical_vexil, &os_virtual_to_physical);

} // namespace

} // namespace drovik
