// The generator that writes C text: one translated MIPS function at a time, to a text stream. The text
// compiles against the macros of "vexil/generated_macros.h".
//
// The general registers a function names live in locals of its C function (`r1` ... `r31`), loaded from
// the context at its start and after every call, and stored back before every call, return and the end of
// the function: the compiler can keep them in host registers, since no guest memory access can reach a
// local. Guest memory is `restrict`: translated code reaches it only through `rdram` and what it hands on.
#pragma once

#include "translator/context.h"
#include "translator/generator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace N64Vexil {

// General registers as a bit mask, bit n for register n; register 0 is never a local.
inline constexpr uint32_t all_general_registers = 0xFFFFFFFEu;

class CGenerator final : public Generator {
public:
    // `registers`: the general registers the function may name (a register outside them is a runtime
    // error, as the text would not compile).
    explicit CGenerator(std::ostream& output, uint32_t registers = all_general_registers);

    void gen_binary_op(const BinaryOpSpec& op, const InstrOperands& operands) override;
    void gen_unary_op(const UnaryOpSpec& op, const InstrOperands& operands) override;
    void gen_store(const StoreOpSpec& op, const InstrOperands& operands) override;
    void gen_function_start(std::string_view function_name, std::size_t func_index) override;
    void gen_function_end() override;
    void gen_call_lookup_constant(uint32_t target_vram) override;
    void gen_call_lookup_register(int reg) override;
    void gen_call_reference(const Context& context, uint16_t section_index, std::size_t symbol_index,
                            uint32_t target_section_offset) override;
    void gen_call_module_function(const Context& context, std::size_t func_index) override;
    void gen_call_by_name(std::string_view name) override;
    void gen_goto(std::string_view target) override;
    void gen_label(std::string_view label_name) override;
    void gen_jump_table_addend(const JumpTableInfo& jtbl, int reg) override;
    void gen_branch_open(const BranchOpSpec& op, const InstrOperands& operands) override;
    void gen_branch_close() override;
    void gen_switch_open(const Context& context, const JumpTableInfo& jtbl, int reg) override;
    void gen_switch_case(int case_index, std::string_view target_label) override;
    void gen_switch_default(uint32_t instr_vram, uint32_t jtbl_vram) override;
    void gen_switch_close() override;
    void gen_return(const Context& context, std::size_t func_index) override;
    void gen_fr_check(int fpr) override;
    void gen_nan_check(int fpr, bool is_double) override;
    void gen_cop0_status_read(int reg) override;
    void gen_cop0_status_write(int reg) override;
    void gen_fpu_status_read(int reg) override;
    void gen_fpu_status_write(int reg) override;
    void gen_mul_div(InstrId instr_id, int reg1, int reg2) override;
    void gen_syscall(uint32_t instr_vram) override;
    void gen_break(uint32_t instr_vram) override;
    void gen_pause_self() override;
    void gen_trigger_event(std::size_t event_index) override;
    void gen_comment(std::string_view comment) override;

private:
    // "{out} = {expression};", or the expression alone for its effects when the output is register 0.
    void assign(std::string_view out, std::string_view expression);
    // A call that may read and change any register: the locals are stored before it and loaded after it.
    void call(std::string_view text);
    std::string gpr(int reg) const;
    std::string operand_text(OperandKind kind, const InstrOperands& o) const;
    std::string two_operand_expression(BinaryOperation operation,
                                       const std::array<UnaryOperation, 2>& input_ops,
                                       const std::array<OperandKind, 2>& inputs,
                                       const InstrOperands& operands, std::string_view output) const;

    std::ostream& output_;
    uint32_t registers_;
    std::string declarations_; // "gpr r1 = ctx->r1, ...;" or empty
    std::string stores_;       // "ctx->r1 = r1; ..." or empty
    std::string loads_;        // "r1 = ctx->r1; ..." or empty
};

// The general registers that the function's instructions name, as a mask for CGenerator.
uint32_t named_registers(const Function& function);

// Translates one function of `context` to C text on `output` (see translate_function).
bool translate_function_to_c(const Context& context, std::size_t function_index, std::ostream& output,
                             std::span<std::vector<uint32_t>> static_functions,
                             bool tag_reference_relocs = true);

} // namespace N64Vexil
