/*
 * Adapts the arithmetic in vexil::int64 to the guest register convention: operands are read from
 * the registers, one int64 routine computes, and the result goes back into result registers. No
 * state is kept and guest memory is not touched. Four of the functions enter the host table during
 * static initialisation.
 */
#include "runtime/int64_entries.h"

#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/int64_ops.h"

namespace vexil::integer_entries {

// The pairs are joined as unsigned bits and then read as signed. For example a0 = 0xFFFFFFFF and
// a1 = 0xFFFFFFF9 join to -7; divided by 2 this truncates to -3, returned as v0 = -1 and v1 = -3.
void ll_div(std::uint8_t*, vexil_context* ctx) {
    const auto a = static_cast<std::int64_t>(get_arg_pair01(ctx));
    const auto b = static_cast<std::int64_t>(get_arg_pair23(ctx));
    set_return_u64(ctx, static_cast<std::uint64_t>(int64::divide(a, b)));
}

void ll_mul(std::uint8_t*, vexil_context* ctx) {
    set_return_u64(ctx, int64::multiply(get_arg_pair01(ctx), get_arg_pair23(ctx)));
}

void ull_div(std::uint8_t*, vexil_context* ctx) {
    set_return_u64(ctx, int64::divide_unsigned(get_arg_pair01(ctx), get_arg_pair23(ctx)));
}

void ull_rem(std::uint8_t*, vexil_context* ctx) {
    set_return_u64(ctx, int64::remainder_unsigned(get_arg_pair01(ctx), get_arg_pair23(ctx)));
}

void ull_to_d(std::uint8_t*, vexil_context* ctx) {
    set_return_double(ctx, int64::unsigned_to_double(get_arg_pair01(ctx)));
}

void ull_to_f(std::uint8_t*, vexil_context* ctx) {
    set_return_float(ctx, int64::unsigned_to_float(get_arg_pair01(ctx)));
}

void ll_to_f(std::uint8_t*, vexil_context* ctx) {
    set_return_float(ctx, int64::signed_to_float(static_cast<std::int64_t>(get_arg_pair01(ctx))));
}

void f_to_ll(std::uint8_t*, vexil_context* ctx) {
    set_return_u64(ctx, static_cast<std::uint64_t>(int64::float_to_signed(get_float_arg0(ctx))));
}

// Only a3, the low half of the second pair, is read as the count; whatever a2 holds is ignored.
void ull_rshift(std::uint8_t* rdram, vexil_context* ctx) {
    set_return_u64(ctx, int64::shift_right_logical(get_arg_pair01(ctx), get_arg3(rdram, ctx)));
}

void ll_lshift(std::uint8_t* rdram, vexil_context* ctx) {
    set_return_u64(ctx, int64::shift_left(get_arg_pair01(ctx), get_arg3(rdram, ctx)));
}

namespace {
// bind_host_function returns true whenever it returns, so the && chain runs all four bindings. The
// constant exists to make them happen at start-up.
const bool int64_entries_bound = bind_host_function(&vexil_host_table::__ll_div_vexil, &ll_div) &&
                                 bind_host_function(&vexil_host_table::__ll_mul_vexil, &ll_mul) &&
                                 bind_host_function(&vexil_host_table::__ull_div_vexil, &ull_div) &&
                                 bind_host_function(&vexil_host_table::__ull_rem_vexil, &ull_rem);
} // namespace

} // namespace vexil::integer_entries
