// The 64-bit arithmetic and conversion routines in the translated-function convention: operands in
// the a0:a1 and a2:a3 register pairs (high half first) or in f12, results in v0:v1 or f0.
// Division, remainder and multiplication are also host table entries 0, 1, 18 and 19; the rest are
// offered for code that reaches the host other than through the table.
#pragma once

#include "vexil/context.h"

#include <cstdint>

namespace vexil::integer_entries {

void ll_div(std::uint8_t* rdram, vexil_context* ctx);
void ll_mul(std::uint8_t* rdram, vexil_context* ctx);
void ull_div(std::uint8_t* rdram, vexil_context* ctx);
void ull_rem(std::uint8_t* rdram, vexil_context* ctx);
void ull_to_d(std::uint8_t* rdram, vexil_context* ctx);
void ull_to_f(std::uint8_t* rdram, vexil_context* ctx);
void ll_to_f(std::uint8_t* rdram, vexil_context* ctx);
void f_to_ll(std::uint8_t* rdram, vexil_context* ctx);
// Shift counts come in a3 and are taken modulo 64.
void ull_rshift(std::uint8_t* rdram, vexil_context* ctx);
void ll_lshift(std::uint8_t* rdram, vexil_context* ctx);

} // namespace vexil::integer_entries
