/*
 * Reports a fixed size in v0, whatever guest memory holds.
 */
#include "runtime/mem_size_entry.h"

#include "runtime/host_args.h"

namespace vexil {

void osGetMemSize_vexil(std::uint8_t*, vexil_context* ctx) {
    set_return(ctx, 0x80'0000);
}

} // namespace vexil
