// Reading arguments from and writing results into the guest register file, in the calling convention
// that translated code, host table entries and host hooks share.
#pragma once

#include "runtime/guest_memory.h"
#include "vexil/context.h"

#include <cstdint>

namespace vexil {

inline std::uint32_t get_arg0(std::uint8_t*, vexil_context* ctx) {
    return static_cast<std::uint32_t>(ctx->r4);
}
inline std::uint32_t get_arg1(std::uint8_t*, vexil_context* ctx) {
    return static_cast<std::uint32_t>(ctx->r5);
}
inline std::uint32_t get_arg2(std::uint8_t*, vexil_context* ctx) {
    return static_cast<std::uint32_t>(ctx->r6);
}
inline std::uint32_t get_arg3(std::uint8_t*, vexil_context* ctx) {
    return static_cast<std::uint32_t>(ctx->r7);
}
inline std::uint8_t get_arg0_byte(std::uint8_t*, vexil_context* ctx) {
    return static_cast<std::uint8_t>(ctx->r4);
}

// The argument at `position` (4 for the fifth) from the guest stack: sp+16, sp+20 and so on.
inline std::uint32_t get_stack_arg(const std::uint8_t* rdram, const vexil_context* ctx, unsigned position) {
    return guest::read_u32(rdram, ctx->r29 + 16 + 4 * (position - 4));
}

// A 64-bit value from a register pair, the first register holding the high half.
inline std::uint64_t join_pair(std::uint64_t high, std::uint64_t low) {
    return (high << 32) | (low & 0xFFFF'FFFFu);
}
inline std::uint64_t get_arg_pair01(const vexil_context* ctx) {
    return join_pair(ctx->r4, ctx->r5);
}
inline std::uint64_t get_arg_pair23(const vexil_context* ctx) {
    return join_pair(ctx->r6, ctx->r7);
}

inline float get_float_arg0(const vexil_context* ctx) {
    return ctx->f12.fl;
}

inline std::uint64_t sign_extend(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// A 32-bit result, sign-extended into v0.
inline void set_return(vexil_context* ctx, std::int32_t value) {
    ctx->r2 = sign_extend(static_cast<std::uint32_t>(value));
}

// A 32-bit result that the console treats as unsigned (counts, physical addresses, lengths, rates).
inline void set_return_zero_extended(vexil_context* ctx, std::uint32_t value) {
    ctx->r2 = value;
}

// A 64-bit result: the high half in v0, the low half in v1, each sign-extended.
inline void set_return_u64(vexil_context* ctx, std::uint64_t value) {
    ctx->r2 = sign_extend(static_cast<std::uint32_t>(value >> 32));
    ctx->r3 = sign_extend(static_cast<std::uint32_t>(value));
}

inline void set_return_float(vexil_context* ctx, float value) {
    ctx->f0.fl = value;
}
inline void set_return_double(vexil_context* ctx, double value) {
    ctx->f0.d = value;
}

} // namespace vexil
