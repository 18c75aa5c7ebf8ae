/*
 * Applies guest writes to the status word and keeps the float mode flag and odd-float pointer in
 * step with it.
 */
#include "runtime/status_register.h"

#include "runtime/host_args.h"
#include "runtime/trap_exit.h"

#include <cstdio>

namespace vexil {

void cop0_status_write(vexil_context* ctx, std::uint32_t value) {
    // Writing 0x24000000 over 0x20000000 gives 0x04000000, bit 26 alone, which is accepted.
    const std::uint32_t changed = value ^ ctx->status;
    if ((changed & ~status_fr_bit) != 0) {
        std::printf("Unhandled status register bits changed: 0x%08X\n", changed & ~status_fr_bit);
        trap_exit();
    }
    if ((changed & status_fr_bit) != 0) {
        ctx->fr_mode = (value & status_fr_bit) != 0 ? 1 : 0;
        ctx->f_odd = ctx->fr_mode != 0 ? &ctx->f1.u32l : reinterpret_cast<std::uint32_t*>(&ctx->f0) + 1;
    }
    ctx->status = value;
}

std::uint64_t cop0_status_read(const vexil_context* ctx) {
    return sign_extend(ctx->status);
}

} // namespace vexil
