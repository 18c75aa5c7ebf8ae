/*
 * Turns an operand kind into the place its value occupies and emits the moves between that place
 * and a host register. locate goes by the kind's class and yields a context memory operand, a host
 * register or a constant; operand then gives that place a width, and load, load_sign_extended and
 * store emit the instruction. Callers must finish with a location reached through the odd-float
 * pointer before they reuse the register that holds the pointer. Kinds without a place come out as
 * the constant 0, so callers have to refuse them beforehand.
 */
#include "translator/live/operand_location.h"

#include "vexil/context.h"

#include <cstddef>

namespace N64Vexil::live {

namespace {

using K = OperandKind;

Location in_memory(const x86::Mem& memory) {
    Location location;
    location.kind = Location::Kind::memory;
    location.memory = memory;
    return location;
}

Location in_register(const x86::Gp& reg) {
    Location location;
    location.kind = Location::Kind::reg;
    location.reg = reg;
    return location;
}

Location constant(int64_t value) {
    Location location;
    location.constant = value;
    return location;
}

// Works on a copy, so one location can be used at 4 bytes and later at 8.
x86::Mem sized(x86::Mem memory, uint32_t bytes) {
    memory.setSize(bytes);
    return memory;
}

// The 0 for other kinds looks the same as register 0, so the operand's class has to be checked as
// well.
int general_register_number(OperandKind kind, const InstrOperands& operands) {
    switch (kind) {
    case K::rd:
        return operands.rd;
    case K::rs:
        return operands.rs;
    case K::rt:
        return operands.rt;
    default:
        return 0;
    }
}

// With imm16 = 0xFFFF, imm_u16 gives 65535 and imm_s16 gives -1. With sa = 3, sa_plus_32 gives 35.
int64_t immediate_value(OperandKind kind, const InstrOperands& operands) {
    switch (kind) {
    case K::imm_u16:
        return operands.imm16;
    case K::imm_s16:
        return static_cast<int16_t>(operands.imm16);
    case K::sa:
        return operands.sa;
    case K::sa_plus_32:
        return operands.sa + 32;
    default:
        return 0;
    }
}

// Float registers lie 8 bytes apart from f0 on, so n = 2 is 16 bytes past it.
x86::Mem float_register(int n) {
    return x86::ptr(context_register, static_cast<int32_t>(offsetof(vexil_context, f0) + 8 * n));
}

} // namespace

OperandClass operand_class(OperandKind kind) {
    switch (kind) {
    case K::rd:
    case K::rs:
    case K::rt:
        return OperandClass::general;
    case K::fd:
    case K::fs:
    case K::ft:
        return OperandClass::single;
    case K::fd_double:
    case K::fs_double:
    case K::ft_double:
        return OperandClass::double_;
    case K::fd_u64:
    case K::fs_u64:
    case K::ft_u64:
        return OperandClass::u64;
    case K::fd_u32_low:
    case K::fs_u32_low:
    case K::ft_u32_low:
        return OperandClass::u32_low;
    case K::fd_u32_high:
    case K::fs_u32_high:
    case K::ft_u32_high:
        return OperandClass::u32_high;
    case K::imm_u16:
    case K::imm_s16:
    case K::sa:
    case K::sa_plus_32:
        return OperandClass::immediate;
    case K::fp_condition:
        return OperandClass::condition;
    case K::hi:
    case K::lo:
        return OperandClass::hi_lo;
    case K::zero:
        break;
    }
    return OperandClass::zero;
}

bool is_register_zero(OperandKind kind, const InstrOperands& operands) {
    // The class test comes first because general_register_number also returns 0 for kinds that are
    // not general registers.
    return operand_class(kind) == OperandClass::general && general_register_number(kind, operands) == 0;
}

Location general_register_input(int n) {
    return n == 0 ? constant(0) : in_memory(general_register(n));
}

x86::Mem general_register(int n) {
    return x86::ptr(context_register, static_cast<int32_t>(offsetof(vexil_context, r0) + 8 * n));
}

Location locate(x86::Assembler& as, OperandKind kind, const InstrOperands& operands,
                const x86::Gp& odd_pointer) {
    switch (operand_class(kind)) {
    case OperandClass::general:
        return general_register_input(general_register_number(kind, operands));
    case OperandClass::single:
    case OperandClass::double_:
    case OperandClass::u64:
        return in_memory(float_register(float_register_number(kind, operands)));
    case OperandClass::u32_low: {
        const int n = float_register_number(kind, operands);
        // An even register's word is at the start of its own slot. An odd one is addressed from
        // the odd-float pointer at 8 * (n - 1): offset 0 for n = 1, 16 for n = 3.
        if (n % 2 == 0) return in_memory(float_register(n));
        as.mov(odd_pointer,
               x86::qword_ptr(context_register, static_cast<int32_t>(offsetof(vexil_context, f_odd))));
        return in_memory(x86::ptr(odd_pointer, 8 * (n - 1)));
    }
    case OperandClass::immediate:
        return constant(immediate_value(kind, operands));
    case OperandClass::condition:
        return in_register(condition_register);
    case OperandClass::hi_lo:
        return in_register(kind == K::hi ? hi_register : lo_register);
    // A high word ends up as the constant 0 just like the zero kind, which is why gen_store and
    // gen_unary_op refuse it before they call locate.
    case OperandClass::u32_high:
    case OperandClass::zero:
        break;
    }
    return constant(0);
}

asmjit::Operand operand(const Location& location, uint32_t bytes) {
    switch (location.kind) {
    case Location::Kind::memory:
        return sized(location.memory, bytes);
    case Location::Kind::reg:
        return bytes == 4 ? asmjit::Operand(location.reg.r32()) : asmjit::Operand(location.reg.r64());
    case Location::Kind::constant:
        break;
    }
    return bytes == 4 ? asmjit::imm(static_cast<int32_t>(location.constant)) : asmjit::imm(location.constant);
}

// A zero is made with a 32-bit xor, which clears all 64 bits but also changes the flags. A load
// must therefore not be placed between a compare and the jump that depends on it.
void load(x86::Assembler& as, const x86::Gp& dst, const Location& location, uint32_t bytes) {
    const x86::Gp target = bytes == 4 ? x86::Gp(dst.r32()) : x86::Gp(dst.r64());
    if (location.kind == Location::Kind::constant && location.constant == 0)
        as.xor_(dst.r32(), dst.r32());
    else
        as.emit(x86::Inst::kIdMov, target, operand(location, bytes));
}

void load_sign_extended(x86::Assembler& as, const x86::Gp& dst, const Location& location) {
    // A constant is sign-extended at translation time: 0x80000000 is emitted as the immediate
    // 0xFFFFFFFF80000000.
    if (location.kind == Location::Kind::constant)
        as.mov(dst.r64(), asmjit::imm(static_cast<int64_t>(static_cast<int32_t>(location.constant))));
    else
        as.emit(x86::Inst::kIdMovsxd, dst.r64(), operand(location, 4));
}

// Four bytes stored to memory leave the bytes after them alone, but stored to a host register they
// clear its upper 32 bits, as 32-bit writes do on x86-64.
void store(x86::Assembler& as, const Location& location, const x86::Gp& src, uint32_t bytes) {
    if (location.kind == Location::Kind::constant) return;
    as.emit(x86::Inst::kIdMov, operand(location, bytes),
            bytes == 4 ? x86::Gp(src.r32()) : x86::Gp(src.r64()));
}

} // namespace N64Vexil::live
