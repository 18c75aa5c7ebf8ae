// Where each operand kind of an instruction lives while generated code runs, and moving values between
// those places and host registers. Guest registers stay in the context and are used as memory operands;
// hi, lo and the float condition live in registers of their own (see register_plan.h).
#pragma once

#include "translator/live/register_plan.h"
#include "translator/operations.h"

#include <cstdint>

#include <asmjit/x86.h>

namespace N64Vexil::live {

enum class OperandClass {
    general,   // rd, rs, rt: a 64-bit general register
    single,    // fd, fs, ft: the low half of a float register as a float
    double_,   // fd_double, fs_double, ft_double
    u64,       // fd_u64, fs_u64, ft_u64: all 64 bits of a float register
    u32_low,   // fd_u32_low, fs_u32_low, ft_u32_low: a 32-bit word of the float registers
    u32_high,  // fd_u32_high, fs_u32_high, ft_u32_high: not supported by generated code
    immediate, // imm_u16, imm_s16, sa, sa_plus_32
    condition, // fp_condition
    hi_lo,     // hi, lo
    zero,      // zero
};

OperandClass operand_class(OperandKind kind);

// An operand that names general register 0, which reads as 0 and drops writes.
bool is_register_zero(OperandKind kind, const InstrOperands& operands);

struct Location {
    enum class Kind { memory, reg, constant };
    Kind kind = Kind::constant;
    x86::Mem memory; // sized at each use
    x86::Gp reg;
    int64_t constant = 0;
};

// Where `kind` lives. An odd float register of a u32_low kind is reached through the context's odd-float
// pointer, which is loaded into `odd_pointer` here (so the location is only good until that register
// changes). General register 0 is the constant 0. Immediates are their constant; a relocated immediate
// is not resolved here.
Location locate(x86::Assembler& as, OperandKind kind, const InstrOperands& operands,
                const x86::Gp& odd_pointer);

// The location as an instruction operand of 4 or 8 bytes (a constant as an immediate of that width).
asmjit::Operand operand(const Location& location, uint32_t bytes);

// dst = the location's 4 or 8 bytes; 4 bytes are zero-extended to the whole register.
void load(x86::Assembler& as, const x86::Gp& dst, const Location& location, uint32_t bytes);
// dst = the location's low 4 bytes, sign-extended to 64 bits.
void load_sign_extended(x86::Assembler& as, const x86::Gp& dst, const Location& location);
// The location's low 4 or 8 bytes = src; a constant location takes nothing.
void store(x86::Assembler& as, const Location& location, const x86::Gp& src, uint32_t bytes);

// General register `n` of the context, as the place an output is written to.
x86::Mem general_register(int n);
// General register `n` as an input: register 0 is the constant 0.
Location general_register_input(int n);

} // namespace N64Vexil::live
