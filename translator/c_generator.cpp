/*
 * Prints the C source of translated N64 functions piece by piece as the translator walks them.
 * Operands, conversions and operators are turned into strings first and then joined into an
 * assignment, store, branch or call. Inside a function the guest's general registers live in C
 * locals loaded from ctx, and the generator tracks which of them may differ from ctx so that it
 * can write them back before a call or a return. The register sets come from a scan made before
 * the generator is built. Printing must follow the order of the code, since labels and branches
 * update that tracking.
 */
#include "translator/c_generator.h"

#include "translator/code_image.h"
#include "translator/function_translator.h"
#include "translator/instruction.h"
#include "translator/jump_table.h"

#include <array>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace N64Vexil {

namespace {

using K = OperandKind;
using U = UnaryOperation;
using B = BinaryOperation;

// The two strings together choose the form that two_operand_expression prints. Both set give a
// wrapped infix, as in S32(a << b); the function alone gives ADD32(a, b); the infix alone gives a
// + b; neither means a constant condition.
struct OperatorText {
    std::string_view function;
    std::string_view infix;
};

// Indexed by BinaryOperation.
constexpr std::array<OperatorText, 47> operator_texts{{
    {"ADD32", ""},  {"SUB32", ""},  {"", "+"},      {"", "-"},     {"", "+"},      {"", "+"},
    {"", "-"},      {"", "-"},      {"MUL_S", ""},  {"MUL_D", ""}, {"DIV_S", ""},  {"DIV_D", ""},
    {"", "&"},      {"", "|"},      {"~", "|"},     {"", "^"},     {"S32", "<<"},  {"", "<<"},
    {"S32", ">>"},  {"", ">>"},     {"S32", ">>"},  {"", ">>"},    {"", "=="},     {"", "!="},
    {"", "<"},      {"", "<="},     {"", ">"},      {"", ">="},    {"", "=="},     {"", "<"},
    {"", "<="},     {"", "=="},     {"", "<"},      {"", "<="},    {"LD", ""},     {"MEM_W", ""},
    {"MEM_WU", ""}, {"MEM_H", ""},  {"MEM_HU", ""}, {"MEM_B", ""}, {"MEM_BU", ""}, {"do_ldl", ""},
    {"do_ldr", ""}, {"do_lwl", ""}, {"do_lwr", ""}, {"", ""},      {"", ""},
}};

// Prints a macro call in place of the immediate, so the address half is worked out in the emitted
// code. Types 5 and 6 are the MIPS HI16 and LO16 relocations; another type has no macro here and
// throws.
std::string relocation_text(const InstrOperands& operands) {
    const char* reference = operands.reloc_as_reference ? "REF_" : "";
    switch (operands.reloc_type) {
    case 6:
        return fmt::format("{}RELOC_LO16({}, {:#X})", reference, operands.reloc_section,
                           operands.reloc_offset);
    case 5:
        return fmt::format("{}RELOC_HI16({}, {:#X})", reference, operands.reloc_section,
                           operands.reloc_offset);
    default:
        throw std::runtime_error(fmt::format("Unexpected reloc type {}\n", operands.reloc_type));
    }
}

// An even register such as 4 prints ctx->f4.u32l. An odd one such as 5 prints ctx->f_odd[(5 - 1) *
// 2], with the index left for the C compiler to work out as 8.
std::string u32_low(int reg) {
    return reg % 2 == 1 ? fmt::format("ctx->f_odd[({} - 1) * 2]", reg) : fmt::format("ctx->f{}.u32l", reg);
}

} // namespace

// Register 0 prints as a literal zero because it always reads as zero on MIPS and has no local.
// Another register must be in registers_, or the C text would name a local that the function never
// declares. The range test comes first, so the shift count stays within 0 to 31.
std::string CGenerator::gpr(int reg) const {
    if (reg == 0) return "0";
    if (reg < 0 || reg > 31 || (registers_ >> reg & 1u) == 0)
        throw std::runtime_error(fmt::format("Register {} is not among the function's registers\n", reg));
    return fmt::format("r{}", reg);
}

std::string CGenerator::operand_text(K kind, const InstrOperands& o) const {
    switch (kind) {
    case K::rd:
        return gpr(o.rd);
    case K::rs:
        return gpr(o.rs);
    case K::rt:
        return gpr(o.rt);
    case K::fd:
        return fmt::format("ctx->f{}.fl", o.fd);
    case K::fs:
        return fmt::format("ctx->f{}.fl", o.fs);
    case K::ft:
        return fmt::format("ctx->f{}.fl", o.ft);
    case K::fd_double:
        return fmt::format("ctx->f{}.d", o.fd);
    case K::fs_double:
        return fmt::format("ctx->f{}.d", o.fs);
    case K::ft_double:
        return fmt::format("ctx->f{}.d", o.ft);
    case K::fd_u32_low:
        return u32_low(o.fd);
    case K::fs_u32_low:
        return u32_low(o.fs);
    case K::ft_u32_low:
        return u32_low(o.ft);
    case K::fd_u64:
        return fmt::format("ctx->f{}.u64", o.fd);
    case K::fs_u64:
        return fmt::format("ctx->f{}.u64", o.fs);
    case K::ft_u64:
        return fmt::format("ctx->f{}.u64", o.ft);
    case K::imm_u16:
        if (o.reloc_type != 0) return relocation_text(o);
        return fmt::format("{:#X}", static_cast<uint32_t>(o.imm16));
    case K::imm_s16:
        if (o.reloc_type != 0) return "(int16_t)" + relocation_text(o);
        // Sign-extends before printing: 0xFFFC becomes -4 and prints as -0X4, while the unsigned
        // form above prints 0XFFFC. A relocated value is not known yet, so the line above leaves
        // the sign extension to a cast in the C text.
        return fmt::format("{:#X}", static_cast<int32_t>(static_cast<int16_t>(o.imm16)));
    case K::sa:
        return fmt::format("{}", o.sa);
    case K::sa_plus_32:
        return fmt::format("({} + 32)", o.sa);
    case K::fp_condition:
        return "c1cs";
    case K::hi:
        return "hi";
    case K::lo:
        return "lo";
    case K::zero:
        return "0";
    case K::fd_u32_high:
    case K::fs_u32_high:
    case K::ft_u32_high:
        break;
    }
    throw std::runtime_error(fmt::format("Operand kind {} has no text form\n", static_cast<uint32_t>(kind)));
}

namespace {

// Float-to-integer conversions go through macros whose result for NaN and out-of-range values is fixed
// (the largest positive integer of the width), never the C conversion's undefined behaviour.
std::string wrap(U operation, const std::string& x) {
    auto call = [&](std::string_view name) { return fmt::format("{}({})", name, x); };
    switch (operation) {
    case U::none:
    case U::to_u64:
        return x;
    case U::to_s32:
        return call("S32");
    case U::to_u32:
        return call("U32");
    case U::to_s64:
        return call("SIGNED");
    case U::lui:
        return fmt::format("S32({} << 16)", x);
    case U::mask5:
        // MIPS shifts use only the low five bits of a register count, six for the 64-bit shifts
        // below, whereas C leaves a count as large as the width undefined. A count of 33 therefore
        // shifts a word by 1.
        return fmt::format("({} & 31)", x);
    case U::mask6:
        return fmt::format("({} & 63)", x);
    case U::to_int32:
        return "(int32_t)" + x;
    case U::neg_float:
    case U::neg_double:
        return "-" + x;
    case U::abs_float:
        return call("fabsf");
    case U::abs_double:
        return call("fabs");
    case U::sqrt_float:
        return call("sqrtf");
    case U::sqrt_double:
        return call("sqrt");
    case U::cvt_s_from_w:
        return call("CVT_S_W");
    case U::cvt_w_from_s:
        return call("CVT_W_S");
    case U::cvt_d_from_w:
        return call("CVT_D_W");
    case U::cvt_w_from_d:
        return call("CVT_W_D");
    case U::cvt_d_from_s:
        return call("CVT_D_S");
    case U::cvt_s_from_d:
        return call("CVT_S_D");
    case U::cvt_d_from_l:
        return call("CVT_D_L");
    case U::cvt_l_from_d:
        return call("CVT_L_D");
    case U::cvt_s_from_l:
        return call("CVT_S_L");
    case U::cvt_l_from_s:
        return call("CVT_L_S");
    case U::trunc_w_from_s:
        return call("TRUNC_W_S");
    case U::trunc_w_from_d:
        return call("TRUNC_W_D");
    case U::trunc_l_from_s:
        return call("TRUNC_L_S");
    case U::trunc_l_from_d:
        return call("TRUNC_L_D");
    case U::round_w_from_s:
        return call("ROUND_W_S");
    case U::round_w_from_d:
        return call("ROUND_W_D");
    case U::round_l_from_s:
        return call("ROUND_L_S");
    case U::round_l_from_d:
        return call("ROUND_L_D");
    case U::ceil_w_from_s:
        return call("CEIL_W_S");
    case U::ceil_w_from_d:
        return call("CEIL_W_D");
    case U::ceil_l_from_s:
        return call("CEIL_L_S");
    case U::ceil_l_from_d:
        return call("CEIL_L_D");
    case U::floor_w_from_s:
        return call("FLOOR_W_S");
    case U::floor_w_from_d:
        return call("FLOOR_W_D");
    case U::floor_l_from_s:
        return call("FLOOR_L_S");
    case U::floor_l_from_d:
        return call("FLOOR_L_D");
    }
    throw std::runtime_error(
        fmt::format("Unary operation {} has no text form\n", static_cast<uint32_t>(operation)));
}

} // namespace

// Renders both inputs, then tries the special forms before falling back on the operator table, so
// the order of the tests matters. The result has no outer parentheses and has to be used as a
// whole right-hand side or condition. Only the partial loads use output.
std::string CGenerator::two_operand_expression(B operation, const std::array<U, 2>& input_ops,
                                               const std::array<K, 2>& inputs, const InstrOperands& operands,
                                               std::string_view output) const {
    const std::string a = input_text(input_ops[0], inputs[0], operands);
    const std::string b = input_text(input_ops[1], inputs[1], operands);
    const bool b_plain_zero = inputs[1] == K::zero && input_ops[1] == U::none;
    const OperatorText& text = operator_texts.at(static_cast<std::size_t>(operation));
    if (operation == B::equal && b_plain_zero) return "!" + a;
    if (operation == B::not_equal && b_plain_zero) return a;
    if (operation == B::less && !b_plain_zero && inputs[0] != K::fs && inputs[0] != K::fs_double)
        return fmt::format("{} {} {} ? 1 : 0", a, text.infix, b);
    // These loads replace only part of the destination, so its current value is an argument as
    // well as the target, as in r2 = do_lwl(rdram, r2, a, b).
    if (operation == B::load_dl || operation == B::load_dr || operation == B::load_wl ||
        operation == B::load_wr)
        return fmt::format("{}(rdram, {}, {}, {})", text.function, output, a, b);
    if (!text.function.empty() && !text.infix.empty())
        return fmt::format("{}({} {} {})", text.function, a, text.infix, b);
    if (!text.function.empty()) return fmt::format("{}({}, {})", text.function, a, b);
    if (!text.infix.empty()) return fmt::format("{} {} {}", a, text.infix, b);
    return operation == B::always_true ? "1" : "0";
}

std::string CGenerator::input_text(U operation, K kind, const InstrOperands& o) const {
    const std::string text = operand_text(kind, o);
    // A word's signed view is the word itself: the 64-bit one would zero-extend it.
    if (words_ && operation == U::to_s64 && (kind == K::rd || kind == K::rs || kind == K::rt))
        return text == "0" ? text : fmt::format("S32({})", text);
    return wrap(operation, text);
}

// Requesting the text also records the write in changed_, so use this for destinations only and
// gpr() for reads. A register outside written_ throws, because stores() would never write it back
// and its value would be lost.
std::string CGenerator::output_gpr(int reg) {
    if (reg != 0 && (written_ >> reg & 1u) == 0)
        throw std::runtime_error(
            fmt::format("Register {} is not among the function's written registers\n", reg));
    changed_ |= 1u << reg & written_;
    return gpr(reg);
}

std::string CGenerator::output_text(K kind, const InstrOperands& o) {
    switch (kind) {
    case K::rd:
        return output_gpr(o.rd);
    case K::rs:
        return output_gpr(o.rs);
    case K::rt:
        return output_gpr(o.rt);
    default:
        return operand_text(kind, o);
    }
}

CGenerator::CGenerator(std::ostream& output, uint32_t registers)
    : CGenerator(output, FunctionRegisters{registers, registers, false}) {}

// Builds the fixed texts once. For registers 4 and 29 held as words, declarations_ becomes
// "uint32_t r4 = ctx->r4, r29 = ctx->r29;" and loads_ becomes "r4 = ctx->r4; r29 = ctx->r29;" for
// use after calls. written_ is cut down to registers_, so registers_ has to be declared before it
// in the class.
CGenerator::CGenerator(std::ostream& output, const FunctionRegisters& registers)
    : output_(output), registers_(registers.named & all_general_registers),
      written_(registers.written & registers_), words_(registers.words) {
    for (int reg = 1; reg < 32; ++reg) {
        if ((registers_ >> reg & 1u) == 0) continue;
        declarations_ += fmt::format(
            "{}r{} = ctx->r{}", declarations_.empty() ? (words_ ? "uint32_t " : "gpr ") : ", ", reg, reg);
        loads_ += fmt::format("{}r{} = ctx->r{};", loads_.empty() ? "" : " ", reg, reg);
    }
    if (!declarations_.empty()) declarations_ += ";";
}

std::string CGenerator::stores() const {
    std::string text;
    // A 64-bit local that equals its register is stored back unchanged, which the compiler drops; a word
    // goes back sign-extended, which it cannot drop, so only the words that may have changed are stored.
    const uint32_t stored = words_ ? changed_ : written_;
    for (int reg = 1; reg < 32; ++reg) {
        if ((stored >> reg & 1u) == 0) continue;
        text += fmt::format(fmt::runtime(words_ ? "{}ctx->r{} = S32(r{});" : "{}ctx->r{} = r{};"),
                            text.empty() ? "" : " ", reg, reg);
    }
    return text;
}

// Wraps a call that may read or change guest registers through ctx. The stores go out first, or
// the callee would see old values; all locals are loaded again afterwards, since the callee may
// have replaced them. Locals and ctx then agree, so changed_ starts again from empty.
void CGenerator::call(std::string_view text) {
    if (const std::string before = stores(); !before.empty()) fmt::print(output_, "{}\n    ", before);
    if (loads_.empty())
        fmt::print(output_, "{}\n", text);
    else
        fmt::print(output_, "{}\n    {}\n", text, loads_);
    changed_ = 0;
}

// A destination of register 0 prints as 0, which C cannot assign to. The expression is still
// evaluated, so a load or helper with a side effect is kept, and its value is dropped.
void CGenerator::assign(std::string_view out, std::string_view expression) {
    if (out == "0")
        fmt::print(output_, "(void)({});\n", expression);
    else
        fmt::print(output_, "{} = {};\n", out, expression);
}

void CGenerator::gen_binary_op(const BinaryOpSpec& op, const InstrOperands& operands) {
    const std::string out = output_text(op.output, operands);
    assign(out, two_operand_expression(op.operation, op.input_ops, op.inputs, operands, out));
}

void CGenerator::gen_unary_op(const UnaryOpSpec& op, const InstrOperands& operands) {
    assign(output_text(op.output, operands), input_text(op.operation, op.input, operands));
}

// Stores only read registers, so changed_ stays as it is. The MEM_ forms print as assignments,
// while the doubleword and unaligned stores are calls whose argument orders differ: SD takes the
// value first, the do_ helpers take it last.
void CGenerator::gen_store(const StoreOpSpec& op, const InstrOperands& operands) {
    const std::string base = gpr(operands.rs);
    const std::string offset = operand_text(K::imm_s16, operands);
    const std::string value = operand_text(op.value, operands);
    switch (op.kind) {
    case StoreKind::store_d:
    case StoreKind::store_dc1:
        fmt::print(output_, "SD({}, {}, {});\n", value, offset, base);
        return;
    case StoreKind::store_dl:
        fmt::print(output_, "do_sdl(rdram, {}, {}, {});\n", offset, base, value);
        return;
    case StoreKind::store_dr:
        fmt::print(output_, "do_sdr(rdram, {}, {}, {});\n", offset, base, value);
        return;
    case StoreKind::store_wl:
        fmt::print(output_, "do_swl(rdram, {}, {}, {});\n", offset, base, value);
        return;
    case StoreKind::store_wr:
        fmt::print(output_, "do_swr(rdram, {}, {}, {});\n", offset, base, value);
        return;
    case StoreKind::store_w:
    case StoreKind::store_wc1:
        fmt::print(output_, "MEM_W({}, {}) = {};\n", offset, base, value);
        return;
    case StoreKind::store_h:
        fmt::print(output_, "MEM_H({}, {}) = {};\n", offset, base, value);
        return;
    case StoreKind::store_b:
        fmt::print(output_, "MEM_B({}, {}) = {};\n", offset, base, value);
        return;
    }
    throw std::runtime_error("Unhandled store op");
}

// Opens the C function and loads the register locals at its top. hi, lo and c1cs start at zero, so
// an instruction that reads one before anything has set it gets 0.
void CGenerator::gen_function_start(std::string_view function_name, std::size_t) {
    fmt::print(
        output_,
        "VEXIL_FUNC void {}(uint8_t* restrict rdram, vexil_context* ctx) {{\n    uint64_t hi = 0, lo = "
        "0, result = 0;\n    int c1cs = 0;\n",
        function_name);
    if (!declarations_.empty()) fmt::print(output_, "    {}\n", declarations_);
}

void CGenerator::gen_function_end() {
    // Code that runs off the end of the function leaves the registers as they are.
    if (const std::string after = stores(); !after.empty()) fmt::print(output_, "    {}\n", after);
    // A label may be the last thing printed, and C before C23 needs a statement after one; the
    // lone semicolon supplies it.
    output_ << ";}\n";
}

void CGenerator::gen_call_lookup_constant(uint32_t target_vram) {
    call(fmt::format("LOOKUP_FUNC(0x{:08X})(rdram, ctx);", target_vram));
}

void CGenerator::gen_call_lookup_register(int reg) {
    call(fmt::format("LOOKUP_FUNC({})(rdram, ctx);", gpr(reg)));
}

// The section index picks the symbol table: two special values mean events and imports, any other
// an ordinary reference symbol. at() throws on an index outside the table instead of printing a
// wrong name.
void CGenerator::gen_call_reference(const Context& context, uint16_t section_index, std::size_t symbol_index,
                                    uint32_t) {
    std::string_view name;
    if (section_index == section_event)
        name = context.event_symbols.at(symbol_index).base.name;
    else if (section_index == section_import)
        name = context.import_symbols.at(symbol_index).base.name;
    else
        name = context.reference_symbols.at(symbol_index).name;
    call(fmt::format("{}(rdram, ctx);", name));
}

void CGenerator::gen_call_module_function(const Context& context, std::size_t func_index) {
    call(fmt::format("{}(rdram, ctx);", context.functions.at(func_index).name));
}

void CGenerator::gen_call_by_name(std::string_view name) {
    call(fmt::format("{}(rdram, ctx);", name));
}

// Labels starting with L_ belong to guest code; the others are bookkeeping labels. A jump to one
// of those adds the current changed_ set to its pending entry, which gen_label merges. A backward
// jump is refused because the code after the label has already been printed from a set that lacks
// this jump's changes.
void CGenerator::gen_goto(std::string_view target) {
    if (!target.starts_with("L_")) {
        if (placed_.contains(std::string(target)))
            throw std::runtime_error(fmt::format("Jump back to the bookkeeping label {}\n", target));
        pending_[std::string(target)] |= changed_;
    }
    fmt::print(output_, "    goto {};\n", target);
}

void CGenerator::gen_label(std::string_view label_name) {
    // A guest label may be reached from anywhere in the function; the skip and link labels only from the
    // gotos above them and the code just before them.
    if (label_name.starts_with("L_")) {
        // Assumes that every written register has changed: a jump printed later may arrive with
        // any of them, and a missed store would lose a value, while an extra one does no harm.
        changed_ = written_;
    } else {
        const auto pending = pending_.find(std::string(label_name));
        // If the skipping goto left r2 changed and the code just before the label changed r3, both
        // r2 and r3 must be stored at the next call.
        if (pending != pending_.end()) changed_ |= pending->second;
        placed_.insert(std::string(label_name));
    }
    fmt::print(output_, "{}:\n", label_name);
}

// Copies the register into a variable named after the jump's address, so the switch printed later
// uses this value even if the register is overwritten in between.
void CGenerator::gen_jump_table_addend(const JumpTableInfo& jtbl, int reg) {
    fmt::print(output_, "gpr jr_addend_{:08X} = {};\n", jtbl.jr_address, gpr(reg));
}

void CGenerator::gen_branch_open(const BranchOpSpec& op, const InstrOperands& operands) {
    fmt::print(output_, "if ({}) {{\n",
               two_operand_expression(op.comparison, op.input_ops, op.inputs, operands, ""));
    branch_entries_.push_back(changed_);
}

void CGenerator::gen_branch_close() {
    // The code after the branch also runs when it was not taken, with the changes from before it.
    if (!branch_entries_.empty()) {
        // Suppose r2 is changed before the branch and a call inside it stores r2 and empties
        // changed_. On the path that skipped the branch r2 is still unsaved, so the set from the
        // entry is added back. The stack gives each nested branch its own set.
        changed_ |= branch_entries_.back();
        branch_entries_.pop_back();
    }
    output_ << "}\n";
}

// The addend is a byte offset into a table of four-byte entries, so 8 selects case 2. The variable
// name must match the one printed by gen_jump_table_addend, which therefore has to come first.
void CGenerator::gen_switch_open(const Context&, const JumpTableInfo& jtbl, int) {
    fmt::print(output_, "switch (jr_addend_{:08X} >> 2) {{\n", jtbl.jr_address);
}

void CGenerator::gen_switch_case(int case_index, std::string_view target_label) {
    fmt::print(output_, "case {}: goto {}; break;\n", case_index, target_label);
}

void CGenerator::gen_switch_default(uint32_t instr_vram, uint32_t jtbl_vram) {
    fmt::print(output_, "default: switch_error(__func__, 0x{:08X}, 0x{:08X});\n", instr_vram, jtbl_vram);
}

void CGenerator::gen_switch_close() {
    output_ << "}\n";
}

// The caller sees registers only through ctx, so locals are written back before leaving. changed_
// is not cleared here, which can at most add an unneeded store to the code that follows.
void CGenerator::gen_return(const Context& context, std::size_t) {
    if (const std::string before = stores(); !before.empty()) fmt::print(output_, "{}\n    ", before);
    if (context.trace_mode) output_ << "TRACE_RETURN()\n    ";
    output_ << "return;\n";
}

void CGenerator::gen_fr_check(int fpr) {
    fmt::print(output_, "CHECK_FR(ctx, {});\n    ", fpr);
}

void CGenerator::gen_nan_check(int fpr, bool is_double) {
    fmt::print(output_, "NAN_CHECK(ctx->f{}.{}); ", fpr, is_double ? "d" : "fl");
}

void CGenerator::gen_cop0_status_read(int reg) {
    assign(output_gpr(reg), "cop0_status_read(ctx)");
}

void CGenerator::gen_cop0_status_write(int reg) {
    fmt::print(output_, "cop0_status_write(ctx, {});", gpr(reg));
}

void CGenerator::gen_fpu_status_read(int reg) {
    assign(output_gpr(reg), "get_cop1_cs()");
}

void CGenerator::gen_fpu_status_write(int reg) {
    fmt::print(output_, "set_cop1_cs({});\n", gpr(reg));
}

// Results go to the locals hi and lo, not to a general register, so changed_ is left alone.
// Instructions outside the listed ones print nothing.
void CGenerator::gen_mul_div(InstrId instr_id, int reg1, int reg2) {
    const std::string a = gpr(reg1);
    const std::string b = gpr(reg2);
    switch (instr_id) {
    // Divisions go through helpers whose results for a zero divisor are defined.
    case InstrId::div:
        fmt::print(output_, "DIV(S32({}), S32({}), &lo, &hi);\n", a, b);
        break;
    case InstrId::divu:
        fmt::print(output_, "DIVU(U32({}), U32({}), &lo, &hi);\n", a, b);
        break;
    case InstrId::ddiv:
        fmt::print(output_, "DDIV(S64({}), S64({}), &lo, &hi);\n", a, b);
        break;
    case InstrId::ddivu:
        fmt::print(output_, "DDIVU(U64({}), U64({}), &lo, &hi);\n", a, b);
        break;
    case InstrId::mult:
        fmt::print(output_,
                   "result = S64(S32({})) * S64(S32({})); lo = S32(result >> 0); hi = S32(result >> 32);\n",
                   a, b);
        break;
    case InstrId::multu:
        // The inputs are cut to 32 bits before widening, so the product is exact, and each half is
        // then sign-extended. 0xFFFFFFFF times 2 is 0x1FFFFFFFE, giving 0xFFFFFFFE in the low word
        // of lo and 1 in hi.
        fmt::print(output_,
                   "result = U64(U32({})) * U64(U32({})); lo = S32(result >> 0); hi = S32(result >> 32);\n",
                   a, b);
        break;
    case InstrId::dmult:
        fmt::print(output_, "DMULT(S64({}), S64({}), &lo, &hi);\n", a, b);
        break;
    case InstrId::dmultu:
        fmt::print(output_, "DMULTU(U64({}), U64({}), &lo, &hi);\n", a, b);
        break;
    default:
        break;
    }
}

// Uses call() because the handler receives ctx, so it must see current registers and may change
// them.
void CGenerator::gen_syscall(uint32_t instr_vram) {
    call(fmt::format("vexil_syscall_handler(rdram, ctx, 0x{:08X});", instr_vram));
}

void CGenerator::gen_break(uint32_t instr_vram) {
    fmt::print(output_, "do_break({});\n", instr_vram);
}

void CGenerator::gen_pause_self() {
    output_ << "pause_self(rdram);\n";
}

void CGenerator::gen_trigger_event(std::size_t event_index) {
    call(fmt::format("vexil_trigger_event(rdram, ctx, base_event_index + {});", event_index));
}

void CGenerator::gen_comment(std::string_view comment) {
    fmt::print(output_, "// {}\n", comment);
}

// Collects a bit mask of the registers that appear as operands or as the base of a memory access,
// which are the ones that need a local. An instruction that adds r4 and r5 into r2 sets bits 2, 4
// and 5, or 0x34.
uint32_t named_registers(const Function& function) {
    uint32_t registers = 0;
    for (std::size_t i = 0; i < function.words.size(); ++i) {
        const Instruction instruction(instruction_word(function.words[i]),
                                      static_cast<uint32_t>(function.vram + 4 * i));
        for (const Operand& operand : instruction.operands()) {
            if (operand.type == OperandType::gpr) registers |= 1u << (operand.value & 31);
            if (operand.type == OperandType::memory) registers |= 1u << (operand.base & 31);
        }
    }
    return registers & all_general_registers;
}

namespace {

// Instructions whose general-register results or operands are 64 bits wide.
bool is_doubleword_instruction(InstrId id) {
    switch (id) {
    case InstrId::dadd:
    case InstrId::daddi:
    case InstrId::daddiu:
    case InstrId::daddu:
    case InstrId::dsub:
    case InstrId::dsubu:
    case InstrId::dsll:
    case InstrId::dsll32:
    case InstrId::dsllv:
    case InstrId::dsra:
    case InstrId::dsra32:
    case InstrId::dsrav:
    case InstrId::dsrl:
    case InstrId::dsrl32:
    case InstrId::dsrlv:
    case InstrId::dmult:
    case InstrId::dmultu:
    case InstrId::ddiv:
    case InstrId::ddivu:
    case InstrId::ld:
    case InstrId::ldl:
    case InstrId::ldr:
    case InstrId::lld:
    // lwu zero-extends, so 0x80000000 stays positive in 64 bits; a word local stored through S32
    // would turn it into 0xFFFFFFFF80000000.
    case InstrId::lwu:
    case InstrId::sd:
    case InstrId::sdl:
    case InstrId::sdr:
    case InstrId::scd:
    case InstrId::dmfc0:
    case InstrId::dmtc0:
    case InstrId::dmfc1:
    case InstrId::dmtc1:
        return true;
    default:
        return false;
    }
}

} // namespace

// Starts by assuming word locals and gives that up for the whole function at the first doubleword
// instruction, since a 32-bit local would drop the upper half. Registers changed only by callees
// need no entry in written, as call() reloads the locals from ctx.
FunctionRegisters function_registers(const Function& function) {
    FunctionRegisters registers{named_registers(function), 0, true};
    for (std::size_t i = 0; i < function.words.size(); ++i) {
        const Instruction instruction(instruction_word(function.words[i]),
                                      static_cast<uint32_t>(function.vram + 4 * i));
        if (instruction.writes_rd()) registers.written |= 1u << instruction.rd();
        if (instruction.writes_rt()) registers.written |= 1u << instruction.rt();
        if (is_doubleword_instruction(instruction.id())) registers.words = false;
    }
    registers.written &= registers.named;
    return registers;
}

// A generator serves one function, because its register sets, pending labels and branch stack
// belong to that function. An index outside context.functions throws; otherwise the result is
// whatever translate_function reports.
bool translate_function_to_c(const Context& context, std::size_t function_index, std::ostream& output,
                             std::span<std::vector<uint32_t>> static_functions, bool tag_reference_relocs) {
    CGenerator generator(output, function_registers(context.functions.at(function_index)));
    return translate_function(generator, context, function_index, output, static_functions,
                              tag_reference_relocs);
}

} // namespace N64Vexil
