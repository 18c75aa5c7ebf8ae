// gen_binary_op: integer and float arithmetic, comparisons and loads.
#include "translator/context.h"
#include "translator/live/guest_memory_access.h"
#include "translator/live/integer_comparison.h"
#include "translator/live/live_generator.h"
#include "translator/live/operand_location.h"

namespace N64Vexil {

namespace {

namespace x86 = live::x86;
using B = BinaryOperation;
using U = UnaryOperation;
using live::Location;
using live::OperandClass;

bool is_aligned_load(B op) {
    return op == B::load_d || op == B::load_w || op == B::load_wu || op == B::load_h || op == B::load_hu ||
           op == B::load_b || op == B::load_bu;
}

bool is_unaligned_load(B op) {
    return op == B::load_wl || op == B::load_wr || op == B::load_dl || op == B::load_dr;
}

// Relies on the order of the enumerators: an operation inserted inside either range is treated as
// a float operation.
bool is_float_op(B op) {
    return (op >= B::add_float && op <= B::div_double) || (op >= B::equal_float && op <= B::less_eq_double);
}

// The operand restrictions of generated code; false when the operation cannot be emitted.
bool supported(const BinaryOpSpec& op, const InstrOperands& operands) {
    for (OperandKind input : op.inputs) {
        const OperandClass kind = live::operand_class(input);
        if (kind == OperandClass::u32_low || kind == OperandClass::u32_high) return false;
    }
    // A u32_low output is accepted from load_w alone, for which emit_load stores four bytes
    // instead of eight.
    const OperandClass output = live::operand_class(op.output);
    if (output == OperandClass::u32_high || (output == OperandClass::u32_low && op.operation != B::load_w))
        return false;
    if (operands.reloc_type != 0) {
        // Only a relocated low half can stand for the immediate, and only of an addition or a load.
        const bool adds = op.operation == B::add32 || op.operation == B::add64 ||
                          is_aligned_load(op.operation) || is_unaligned_load(op.operation);
        if (operands.reloc_type != reloc_mips_lo16 || !adds ||
            live::operand_class(op.inputs[1]) != OperandClass::immediate)
            return false;
    }
    // These conversions need no instructions of their own. The operation fixes the operand width,
    // to_s64 on the first input makes a comparison signed, and the 5- and 6-bit masks are covered
    // by how shift() reduces its count. A conversion with another effect has to be refused here,
    // because the emitters would ignore it.
    const U first = op.input_ops[0];
    if (first != U::none && first != U::to_u32 && first != U::to_s64 && first != U::to_u64) return false;
    const U second = op.input_ops[1];
    if (second != U::none && second != U::to_s64 && second != U::to_u64 && second != U::mask5 &&
        second != U::mask6)
        return false;
    // This also depends on enumerator order. An operation added before load_wr passes this test,
    // and without a case in emit_integer_op it would end in the default there and yield zero.
    return op.operation <= B::load_wr || op.operation == B::always_false;
}

// Shifts `value` by the count operand, taken modulo the width (`and_31` masks explicitly, for a 32-bit
// count applied to a 64-bit value).
void shift(x86::Assembler& as, x86::Inst::Id instruction, const x86::Gp& value, const Location& count,
           bool and_31) {
    // A constant count is reduced while generating: 33 on a 32-bit value shifts by 1, and 40 on a
    // 64-bit value with `and_31` shifts by 8.
    if (count.kind == Location::Kind::constant) {
        const int64_t bits = count.constant & (and_31 || value.size() == 4 ? 31 : 63);
        as.emit(instruction, value, asmjit::imm(bits));
        return;
    }
    // A variable count has to be in cl, so `value` must not be rcx. The processor itself reduces
    // the count modulo 32 or 64 by operand width, which leaves just the `and_31` case to mask.
    live::load(as, x86::rcx, count, 4);
    if (and_31) as.and_(x86::ecx, 31);
    as.emit(instruction, value, x86::cl);
}

x86::Inst::Id integer_instruction(B op) {
    switch (op) {
    case B::add64:
        return x86::Inst::kIdAdd;
    case B::sub64:
        return x86::Inst::kIdSub;
    case B::bit_and:
        return x86::Inst::kIdAnd;
    case B::bit_xor:
        return x86::Inst::kIdXor;
    default: // bit_or, and bit_nor before its complement
        return x86::Inst::kIdOr;
    }
}

// Comparisons must be sorted out beforehand, since whatever is not listed comes out as a double
// division.
x86::Inst::Id arithmetic_instruction(B op) {
    switch (op) {
    case B::add_float:
        return x86::Inst::kIdAddss;
    case B::add_double:
        return x86::Inst::kIdAddsd;
    case B::subtract_float:
        return x86::Inst::kIdSubss;
    case B::subtract_double:
        return x86::Inst::kIdSubsd;
    case B::mul_float:
        return x86::Inst::kIdMulss;
    case B::mul_double:
        return x86::Inst::kIdMulsd;
    case B::div_float:
        return x86::Inst::kIdDivss;
    default:
        return x86::Inst::kIdDivsd;
    }
}

} // namespace

// Support is checked before the register-zero test, so an operation that cannot be emitted is
// refused even when its result would be dropped. A load into register zero emits nothing, not even
// the memory access.
void LiveGenerator::gen_binary_op(const BinaryOpSpec& op, const InstrOperands& operands) {
    if (emitter() == nullptr) return;
    if (!supported(op, operands)) return refuse();
    if (live::is_register_zero(op.output, operands)) return;
    if (is_float_op(op.operation))
        emit_float_op(op, operands);
    else if (is_aligned_load(op.operation) || is_unaligned_load(op.operation))
        emit_load(op, operands);
    else
        emit_integer_op(op, operands);
}

void LiveGenerator::emit_integer_op(const BinaryOpSpec& op, const InstrOperands& operands) {
    x86::Assembler& as = emitter()->assembler();
    const Location a = live::locate(as, op.inputs[0], operands, live::temporary_2);
    Location b;
    // The relocated low half is built in temporary_3 and then acts as an ordinary register
    // operand. On failure the method stops before computing or storing a result.
    if (operands.reloc_type != 0) {
        if (!emit_relocated_immediate(operands, live::temporary_3)) return;
        b.kind = Location::Kind::reg;
        b.reg = live::temporary_3;
    } else {
        b = live::locate(as, op.inputs[1], operands, live::temporary_2);
    }
    // The result is built in temporary_4 and stored at the very end, so the output may be the same
    // guest register as an input.
    const x86::Gp& value = live::temporary_4;
    switch (op.operation) {
    case B::add32:
    case B::sub32:
        // The sum or difference wraps at 32 bits and is then sign-extended: 0x7FFFFFFF + 1 is
        // stored as 0xFFFFFFFF80000000.
        live::load(as, value, a, 4);
        as.emit(op.operation == B::add32 ? x86::Inst::kIdAdd : x86::Inst::kIdSub, value.r32(),
                live::operand(b, 4));
        as.movsxd(value, value.r32());
        break;
    case B::add64:
    case B::sub64:
    case B::bit_and:
    case B::bit_or:
    case B::bit_xor:
    case B::bit_nor:
        live::load(as, value, a, 8);
        as.emit(integer_instruction(op.operation), value, live::operand(b, 8));
        if (op.operation == B::bit_nor) as.not_(value);
        break;
    case B::sll32:
    case B::srl32:
        // Shifting in the 32-bit register keeps the upper half of the guest register out of a
        // right shift. The sign extension applies to srl32 too: 0x80000000 shifted by 0 is stored
        // as 0xFFFFFFFF80000000.
        live::load(as, value, a, 4);
        shift(as, op.operation == B::sll32 ? x86::Inst::kIdShl : x86::Inst::kIdShr, value.r32(), b, false);
        as.movsxd(value, value.r32());
        break;
    case B::sra32:
        // The whole 64-bit value shifts, so a register that is not a sign-extended 32-bit value gives
        // what the translated C code gives.
        live::load(as, value, a, 8);
        // A 64-bit shift would take the count modulo 64, hence the explicit mask. Example:
        // 0x0000000180000000 shifted by 4 gives 0x18000000, where a 32-bit arithmetic shift would
        // give 0xF8000000.
        shift(as, x86::Inst::kIdSar, value, b, true);
        as.movsxd(value, value.r32());
        break;
    case B::sll64:
    case B::srl64:
    case B::sra64:
        live::load(as, value, a, 8);
        shift(as,
              op.operation == B::sll64   ? x86::Inst::kIdShl
              : op.operation == B::srl64 ? x86::Inst::kIdShr
                                         : x86::Inst::kIdSar,
              value, b, false);
        break;
    case B::equal:
    case B::not_equal:
    case B::less:
    case B::less_eq:
    case B::greater:
    case B::greater_eq:
        // Comparisons use all 64 bits. With to_s64 on the first input, -1 is less than 1; without
        // it, -1 counts as the largest unsigned value and is not.
        live::load(as, value, a, 8);
        as.emit(x86::Inst::kIdCmp, value, live::operand(b, 8));
        as.set(live::comparison_condition(op.operation, op.input_ops[0] == U::to_s64), value.r8());
        // The set instruction writes one byte; the rest of the register still holds the first
        // input and must be cleared before the 64-bit store.
        as.movzx(value.r32(), value.r8());
        break;
    default: // always_false
        // The inputs do not matter here, so neither is loaded.
        as.xor_(value.r32(), value.r32());
        break;
    }
    live::store(as, live::locate(as, op.output, operands, live::temporary_2), value, 8);
}

void LiveGenerator::emit_float_op(const BinaryOpSpec& op, const InstrOperands& operands) {
    x86::Assembler& as = emitter()->assembler();
    const Location a = live::locate(as, op.inputs[0], operands, live::temporary_2);
    const Location b = live::locate(as, op.inputs[1], operands, live::temporary_2);
    const Location output = live::locate(as, op.output, operands, live::temporary_2);
    // The SSE instructions below take their operands straight from memory, so a constant or a
    // register location cannot be used.
    if (a.kind != Location::Kind::memory || b.kind != Location::Kind::memory) return refuse();
    // The first input decides the width for both inputs and for an arithmetic result.
    const bool is_double = live::operand_class(op.inputs[0]) == OperandClass::double_;
    const uint32_t bytes = is_double ? 8 : 4;
    const x86::Mem first = live::operand(a, bytes).as<x86::Mem>();
    const x86::Mem second = live::operand(b, bytes).as<x86::Mem>();
    const x86::Xmm& scratch = live::float_temporary;
    const x86::Gp& result = live::temporary_4;
    switch (op.operation) {
    case B::equal_float:
    case B::equal_double:
        // Equal and ordered: a NaN compares unequal to everything.
        as.emit(is_double ? x86::Inst::kIdMovsd : x86::Inst::kIdMovss, scratch, first);
        as.emit(is_double ? x86::Inst::kIdUcomisd : x86::Inst::kIdUcomiss, scratch, second);
        // An unordered comparison sets the zero flag as well as the parity flag, so sete alone
        // would call a NaN equal; setnp clears the result in that case. This overwrites cl.
        as.sete(result.r8());
        as.setnp(x86::cl);
        as.and_(result.r8(), x86::cl);
        break;
    case B::less_float:
    case B::less_double:
    case B::less_eq_float:
    case B::less_eq_double: {
        // a < b as b > a ("above"), which an unordered comparison never is.
        as.emit(is_double ? x86::Inst::kIdMovsd : x86::Inst::kIdMovss, scratch, second);
        as.emit(is_double ? x86::Inst::kIdUcomisd : x86::Inst::kIdUcomiss, scratch, first);
        // Unordered sets the carry flag, and both conditions require it clear, so "less or equal"
        // is false for a NaN too. Comparing in the written order would need "below", which a set
        // carry satisfies.
        const bool or_equal = op.operation == B::less_eq_float || op.operation == B::less_eq_double;
        as.set(or_equal ? x86::CondCode::kAE : x86::CondCode::kA, result.r8());
        break;
    }
    default:
        // Arithmetic writes its float result directly to the output and returns, skipping the tail
        // that widens a comparison's byte to a 64-bit 0 or 1.
        if (output.kind != Location::Kind::memory) return refuse();
        as.emit(is_double ? x86::Inst::kIdMovsd : x86::Inst::kIdMovss, scratch, first);
        as.emit(arithmetic_instruction(op.operation), scratch, second);
        as.emit(is_double ? x86::Inst::kIdMovsd : x86::Inst::kIdMovss, live::operand(output, bytes), scratch);
        return;
    }
    as.movzx(result.r32(), result.r8());
    live::store(as, output, result, 8);
}

void LiveGenerator::emit_load(const BinaryOpSpec& op, const InstrOperands& operands) {
    x86::Assembler& as = emitter()->assembler();
    asmjit::Operand offset;
    // The relocated low half takes the place of the immediate offset; when no operand can be made
    // for it, the load is abandoned before its address is computed.
    if (operands.reloc_type != 0) {
        if (!offset_operand(operands, live::temporary_3, offset)) return;
    } else {
        // Four bytes, because emit_guest_address adds in 32 bits.
        offset = live::operand(live::locate(as, op.inputs[1], operands, live::temporary_2), 4);
    }
    const Location base = live::locate(as, op.inputs[0], operands, live::temporary_2);
    const x86::Gp& address = live::temporary_1;
    live::emit_guest_address(as, address, base, offset, live::address_flip(op.operation));
    const Location output = live::locate(as, op.output, operands, live::temporary_2);
    if (is_unaligned_load(op.operation)) {
        // An unaligned load merges into the old 64-bit contents of its destination, so it reads
        // and writes the output's memory itself and needs a general register there.
        if (live::operand_class(op.output) != OperandClass::general) return refuse();
        live::emit_unaligned_load(as, op.operation, output.memory, address);
        return;
    }
    // The value passes through temporary_4 because extension needs a register. The four-byte store
    // for u32_low leaves the neighbouring bytes unchanged.
    live::emit_aligned_load(as, op.operation, live::temporary_4, address);
    live::store(as, output, live::temporary_4,
                live::operand_class(op.output) == OperandClass::u32_low ? 4 : 8);
}

} // namespace N64Vexil
