// gen_unary_op: copies, sign extension, lui, float sign operations and conversions, square roots.
#include "translator/context.h"
#include "translator/live/float_helpers.h"
#include "translator/live/live_generator.h"
#include "translator/live/operand_location.h"

namespace N64Vexil {

namespace {

namespace x86 = live::x86;
using U = UnaryOperation;
using live::Location;
using live::OperandClass;

// Decides, before anything is emitted, whether gen_unary_op takes the operation; false makes it
// refuse. A relocated operand passes only as the hi16 immediate of a lui, since the other cases
// below would use the raw immediate and lose the relocation.
bool supported(const UnaryOpSpec& op, const InstrOperands& operands) {
    const OperandClass output = live::operand_class(op.output);
    const OperandClass input = live::operand_class(op.input);
    if (output == OperandClass::u32_high || input == OperandClass::u32_high) return false;
    if (output == OperandClass::u32_low && input == OperandClass::u32_low) return false;
    if (operands.reloc_type != 0 && !(op.operation == U::lui && operands.reloc_type == reloc_mips_hi16 &&
                                      op.input == OperandKind::imm_u16))
        return false;
    if (op.operation == U::lui && input != OperandClass::immediate) return false;
    switch (op.operation) {
    case U::to_u32:
    case U::to_s64:
    case U::to_u64:
    case U::mask5:
    case U::mask6:
        return false;
    default:
        return true;
    }
}

// Bytes an integer result occupies in its output: a u32_low word or a single's slot take 4.
uint32_t result_bytes(OperandKind output) {
    const OperandClass kind = live::operand_class(output);
    return kind == OperandClass::u32_low || kind == OperandClass::single ? 4 : 8;
}

bool is_float_value(OperandClass kind) {
    return kind == OperandClass::single || kind == OperandClass::double_;
}

// The conversions emitted inline with a helper as fallback. They need a test of their own because
// float_helper has an entry for them too.
bool is_truncation(U op) {
    return op == U::trunc_w_from_s || op == U::trunc_w_from_d || op == U::trunc_l_from_s ||
           op == U::trunc_l_from_d;
}

// The same instruction serves both directions: with the register first it loads, with the memory
// operand first it stores.
x86::Inst::Id float_load(bool is_double) {
    return is_double ? x86::Inst::kIdMovsd : x86::Inst::kIdMovss;
}

} // namespace

void LiveGenerator::gen_unary_op(const UnaryOpSpec& op, const InstrOperands& operands) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    if (!supported(op, operands)) return refuse();
    // A write to general register 0 is dropped, so no code is needed, not even to read the input.
    if (live::is_register_zero(op.output, operands)) return;
    // Truncations must be picked out before the helper test: float_helper also knows them, and the
    // plain helper call would then be made for each conversion.
    if (is_truncation(op.operation)) return emit_truncation(op, operands);
    if (live::float_helper(op.operation)) return emit_float_helper_call(op, operands);

    x86::Assembler& as = e->assembler();
    const OperandClass input_class = live::operand_class(op.input);
    const OperandClass output_class = live::operand_class(op.output);
    const x86::Gp& value = live::temporary_4;
    const x86::Xmm& scratch = live::float_temporary;
    // For an odd u32_low input this loads the odd-float pointer into temporary 3. The cases below
    // locate their output with the same register, so they must read the input before they do that.
    const Location input = live::locate(as, op.input, operands, live::temporary_3);
    switch (op.operation) {
    case U::none: {
        // A float value is copied only into its own kind: the C code would convert it to an integer.
        if ((is_float_value(input_class) || is_float_value(output_class)) && input_class != output_class)
            return refuse();
        const uint32_t bytes = result_bytes(op.output);
        live::load(as, value, input, bytes);
        live::store(as, live::locate(as, op.output, operands, live::temporary_3), value, bytes);
        return;
    }
    // The low word is widened by its sign: 0x80000000 becomes 0xFFFFFFFF80000000 in a general
    // register. A u32_low output takes just the low 4 bytes of that.
    case U::to_s32:
    case U::to_int32:
        live::load_sign_extended(as, value, input);
        live::store(as, live::locate(as, op.output, operands, live::temporary_3), value,
                    result_bytes(op.output));
        return;
    case U::lui:
        if (operands.reloc_type != 0) {
            if (!emit_relocated_immediate(operands, value)) return;
        } else {
            // The shift is done on 32 bits and the result is then sign-extended: immediate 0x8000
            // gives 0x80000000 and so 0xFFFFFFFF80000000, while 0x1234 gives 0x12340000.
            as.mov(value,
                   asmjit::imm(static_cast<int64_t>(static_cast<int32_t>(uint32_t{operands.imm16} << 16))));
        }
        // The whole 64-bit register is written, so the sign-extended upper half replaces whatever
        // was there.
        live::store(as, live::locate(as, op.output, operands, live::temporary_3), value, 8);
        return;
    case U::neg_float:
    case U::abs_float:
    case U::neg_double:
    case U::abs_double: {
        // On the bits: the sign flips or clears and nothing else changes, NaNs included.
        const bool is_double = op.operation == U::neg_double || op.operation == U::abs_double;
        const uint32_t bytes = is_double ? 8 : 4;
        live::load(as, value, input, bytes);
        // For example, 0x3F800000 (1.0) is negated to 0xBF800000. The double cases use btc and btr
        // on bit 63 because xor and and take no 64-bit immediate.
        if (op.operation == U::neg_float)
            as.xor_(value.r32(), asmjit::imm(static_cast<int32_t>(0x80000000u)));
        else if (op.operation == U::abs_float)
            as.and_(value.r32(), 0x7FFFFFFF);
        else if (op.operation == U::neg_double)
            as.btc(value, 63);
        else
            as.btr(value, 63);
        live::store(as, live::locate(as, op.output, operands, live::temporary_3), value, bytes);
        return;
    }
    default:
        break;
    }

    // Conversions between floats and from integers: the result goes through the float temporary.
    if (input.kind != Location::Kind::memory) return refuse();
    bool double_result = false;
    switch (op.operation) {
    case U::cvt_s_from_w:
    case U::cvt_d_from_w:
    case U::cvt_s_from_l:
    case U::cvt_d_from_l: {
        const bool from_long = op.operation == U::cvt_s_from_l || op.operation == U::cvt_d_from_l;
        double_result = op.operation == U::cvt_d_from_w || op.operation == U::cvt_d_from_l;
        // The integer conversions write only the low part of the register, so clearing it first
        // removes the dependency on its earlier contents.
        as.xorps(scratch, scratch);
        as.emit(double_result ? x86::Inst::kIdCvtsi2sd : x86::Inst::kIdCvtsi2ss, scratch,
                live::operand(input, from_long ? 8 : 4));
        break;
    }
    case U::cvt_d_from_s:
        double_result = true;
        as.cvtss2sd(scratch, live::operand(input, 4).as<x86::Mem>());
        break;
    case U::cvt_s_from_d:
        as.cvtsd2ss(scratch, live::operand(input, 8).as<x86::Mem>());
        break;
    default:
        return refuse();
    }
    // The input has been consumed by now, so temporary 3 is free to hold the output's pointer.
    const Location output = live::locate(as, op.output, operands, live::temporary_3);
    if (output.kind != Location::Kind::memory) return refuse();
    as.emit(float_load(double_result), live::operand(output, double_result ? 8 : 4), scratch);
}

// Passes the input in the float temporary, which is also the first float argument, and stores what
// the helper returns. An integer comes back in the result register and a float in the float
// temporary again, so neither needs a move before the store.
void LiveGenerator::emit_float_helper_call(const UnaryOpSpec& op, const InstrOperands& operands) {
    x86::Assembler& as = emitter()->assembler();
    const live::FloatHelper helper = *live::float_helper(op.operation);
    const Location input = live::locate(as, op.input, operands, live::temporary_3);
    if (input.kind != Location::Kind::memory) return refuse();
    as.emit(float_load(helper.double_argument), live::float_temporary,
            live::operand(input, helper.double_argument ? 8 : 4));
    if (!emit_runtime_call(helper.function)) return;
    // The call changed the temporaries: the output's place is found after it.
    const Location output = live::locate(as, op.output, operands, live::temporary_3);
    switch (helper.result) {
    case live::FloatHelper::Result::int32:
        live::store(as, output, live::result_register, 4);
        return;
    case live::FloatHelper::Result::int64:
        live::store(as, output, live::result_register, 8);
        return;
    case live::FloatHelper::Result::single:
    case live::FloatHelper::Result::double_: {
        const bool is_double = helper.result == live::FloatHelper::Result::double_;
        if (output.kind != Location::Kind::memory) return refuse();
        as.emit(float_load(is_double), live::operand(output, is_double ? 8 : 4), live::float_temporary);
        return;
    }
    }
}

// The processor's truncating conversion, and for the one result it also gives for NaN and out-of-range
// inputs (the most negative integer) the helper, which tells the cases apart by the shared rule.
void LiveGenerator::emit_truncation(const UnaryOpSpec& op, const InstrOperands& operands) {
    x86::Assembler& as = emitter()->assembler();
    // The helper's entry also tells the inline path how wide the argument and the result are, so
    // both paths agree on them.
    const live::FloatHelper helper = *live::float_helper(op.operation);
    const Location input = live::locate(as, op.input, operands, live::temporary_3);
    if (input.kind != Location::Kind::memory) return refuse();
    const bool wide = helper.result == live::FloatHelper::Result::int64;
    const x86::Gp result = wide ? x86::Gp(live::result_register.r64()) : x86::Gp(live::result_register.r32());
    const x86::Mem source = live::operand(input, helper.double_argument ? 8 : 4).as<x86::Mem>();
    as.emit(helper.double_argument ? x86::Inst::kIdCvttsd2si : x86::Inst::kIdCvttss2si, result, source);
    const asmjit::Label done = as.newLabel();
    // Only the most negative integer overflows when 1 is subtracted from it.
    as.cmp(result, 1);
    // Every other result skips the call. For a 32-bit result, 0x80000000 - 1 overflows and falls
    // through to the helper, while -1 - 1 = -2 does not overflow and jumps to done.
    as.jno(done);
    // The conversion wrote only the result register, which is not a base of the source operand, so
    // the input can be read again from the same place.
    as.emit(float_load(helper.double_argument), live::float_temporary, source);
    if (!emit_runtime_call(helper.function)) return;
    // Both paths arrive with the integer in the result register. The output is located after this
    // label, so that code loading the odd-float pointer runs on both paths and after the call that
    // may have changed temporary 3.
    as.bind(done);
    live::store(as, live::locate(as, op.output, operands, live::temporary_3), live::result_register,
                wide ? 8 : 4);
}

} // namespace N64Vexil
