// The generator that writes C text: one translated MIPS function at a time, to a text stream. The text
// compiles against the macros of "vexil/generated_macros.h".
//
// The general registers a function names live in locals of its C function (`r1` ... `r31`), loaded from
// the context at its start and after every call, and those it writes stored back before every call, return
// and the end of the function: the compiler can keep them in host registers, since no guest memory access
// can reach a local. Guest memory is `restrict`: translated code reaches it only through `rdram` and what
// it hands on.
//
// A function without 64-bit instructions holds its registers as 32-bit values: every value it makes is a
// sign-extended word, so the upper halves carry nothing and the host compiler works in 32-bit registers
// without sign-extending each result. Such a function takes its inputs as the low words of the context's
// registers and stores its words back sign-extended, only those it may have changed since it last loaded
// them (a sign-extending store the compiler cannot drop would cost a call the stores of every word).
#pragma once

#include "translator/context.h"
#include "translator/generator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace N64Vexil {

// General registers as a bit mask, bit n for register n; register 0 is never a local.
inline constexpr uint32_t all_general_registers = 0xFFFFFFFEu;

// How one function's general registers live in its C function.
struct FunctionRegisters {
    // The registers it may name (a register outside them is a runtime error, as the text would not
    // compile); each is a local.
    uint32_t named = all_general_registers;
    // The locals stored back into the context: the registers it writes.
    uint32_t written = all_general_registers;
    // The locals are 32-bit words rather than 64-bit registers.
    bool words = false;
};

class CGenerator final : public Generator {
public:
    // `registers`: named and written, held as 64-bit values.
    explicit CGenerator(std::ostream& output, uint32_t registers = all_general_registers);
    CGenerator(std::ostream& output, const FunctionRegisters& registers);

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
    // The text of a register or operand the instruction writes.
    std::string output_gpr(int reg);
    std::string output_text(OperandKind kind, const InstrOperands& o);
    // "ctx->r1 = r1; ..." for the locals a call or a way out stores back, or empty.
    std::string stores() const;
    std::string operand_text(OperandKind kind, const InstrOperands& o) const;
    // The operand's text wrapped by the operation applied to it.
    std::string input_text(UnaryOperation operation, OperandKind kind, const InstrOperands& o) const;
    std::string two_operand_expression(BinaryOperation operation,
                                       const std::array<UnaryOperation, 2>& input_ops,
                                       const std::array<OperandKind, 2>& inputs,
                                       const InstrOperands& operands, std::string_view output) const;

    std::ostream& output_;
    uint32_t registers_;
    uint32_t written_;
    bool words_;
    std::string declarations_; // "gpr r1 = ctx->r1, ...;" or empty
    std::string loads_;        // "r1 = ctx->r1; ..." or empty
    // The written locals that may differ from the context here: set by writes, cleared by the loads after
    // a call, all of them at a guest label.
    uint32_t changed_ = 0;
    // Those at the gotos to each bookkeeping label not yet placed, and the labels placed.
    std::unordered_map<std::string, uint32_t> pending_;
    std::unordered_set<std::string> placed_;
    // Those at the opening of each open branch.
    std::vector<uint32_t> branch_entries_;
};

// The general registers that the function's instructions name, as a mask for CGenerator.
uint32_t named_registers(const Function& function);

// The registers the function names and writes, and whether it holds them as words (it has no 64-bit
// instruction).
FunctionRegisters function_registers(const Function& function);

// Translates one function of `context` to C text on `output` (see translate_function).
bool translate_function_to_c(const Context& context, std::size_t function_index, std::ostream& output,
                             std::span<std::vector<uint32_t>> static_functions,
                             bool tag_reference_relocs = true);

} // namespace N64Vexil
