// Host table entries for console-library calls that have nothing to do on the host: interrupts, caches,
// the video manager and task loading have no meaning here. Most leave v0 exactly as the caller left it.

#include "runtime/host_args.h"
#include "runtime/host_table.h"

namespace vexil {

namespace {

void leave_registers(std::uint8_t*, vexil_context*) {}

void return_zero(std::uint8_t*, vexil_context* ctx) {
    set_return(ctx, 0);
}

// The scale comes in f12; the host's renderer scales the picture itself.
void ignore_scale(std::uint8_t*, vexil_context* ctx) {
    static_cast<void>(get_float_arg0(ctx));
}

const bool quiet_entries_bound =
    bind_host_function(&vexil_host_table::__osDisableInt_vexil, &leave_registers) &&
    bind_host_function(&vexil_host_table::__osRestoreInt_vexil, &leave_registers) &&
    bind_host_function(&vexil_host_table::__osSetFpcCsr_vexil, &return_zero) &&
    bind_host_function(&vexil_host_table::osCreateViManager_vexil, &leave_registers) &&
    bind_host_function(&vexil_host_table::osInitialize_vexil, &leave_registers) &&
    bind_host_function(&vexil_host_table::osInvalDCache_vexil, &leave_registers) &&
    bind_host_function(&vexil_host_table::osSetIntMask_vexil, &leave_registers) &&
    bind_host_function(&vexil_host_table::osSpTaskLoad_vexil, &leave_registers) &&
    bind_host_function(&vexil_host_table::osSpTaskYield_vexil, &leave_registers) &&
    // A task is always taken whole, so it never yields.
    bind_host_function(&vexil_host_table::osSpTaskYielded_vexil, &return_zero) &&
    bind_host_function(&vexil_host_table::osViSetXScale_vexil, &ignore_scale) &&
    bind_host_function(&vexil_host_table::osViSetYScale_vexil, &ignore_scale) &&
    bind_host_function(&vexil_host_table::osWritebackDCacheAll_vexil, &leave_registers) &&
    bind_host_function(&vexil_host_table::osWritebackDCache_vexil, &leave_registers) &&
    bind_host_function(&vexil_host_table::osInvalICache_vexil, &leave_registers);

} // namespace

} // namespace vexil
