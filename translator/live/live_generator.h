// The generator that turns the function translator's operations into x86-64 machine code while mods are
// loaded. One generator serves one module: it is constructed for the module's function count, every
// function is translated through it, and `finish` places the code in executable memory and hands back the
// module with the calls that still wait for their targets.
#pragma once

#include "translator/context.h"
#include "translator/generator.h"
#include "translator/live/code_emitter.h"
#include "translator/live/live_generator_params.h"
#include "translator/live/live_module_code.h"
#include "translator/live/live_module_state.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace N64Vexil {

class LiveGenerator final : public Generator {
public:
    LiveGenerator(std::size_t function_count, const LiveGeneratorParams& inputs);
    LiveGenerator(const LiveGenerator&) = delete;
    LiveGenerator& operator=(const LiveGenerator&) = delete;
    ~LiveGenerator();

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

    // Places the module's code in executable memory. Called once, after the last function; the result is
    // not `good` (and holds nothing) when an operation could not be emitted, a function was left
    // unfinished, a called function was never started, or the code could not be placed.
    LiveModuleCode finish();

    // Some operation could not be emitted; the module will finish without code.
    bool errored() const { return errored_; }

private:
    // The emitter, or null (and the module refused) once the module is finished.
    live::CodeEmitter* emitter();
    // Calls run_hook(guest memory base, context, slot) when `hooks` holds the function.
    void emit_hook_call(const std::unordered_map<uint64_t, uint64_t>& hooks, std::size_t func_index);
    void refuse() { errored_ = true; }

    // Calls `function` when the inputs gave it; otherwise refuses the module and emits nothing. The
    // arguments must already be in place.
    bool emit_runtime_call(const void* function);
    // dst = the relocated immediate of the instruction (its HI16 or LO16 value, sign-extended), read at
    // run time from the section-address array. False, with the module refused, when that array is missing.
    bool emit_relocated_immediate(const InstrOperands& operands, const live::x86::Gp& dst);
    // The instruction's immediate offset as an operand: the sign-extended immediate, or its relocated low
    // half computed into `scratch`.
    bool offset_operand(const InstrOperands& operands, const live::x86::Gp& scratch, asmjit::Operand& offset);
    // The parts of gen_binary_op.
    void emit_integer_op(const BinaryOpSpec& op, const InstrOperands& operands);
    void emit_float_op(const BinaryOpSpec& op, const InstrOperands& operands);
    void emit_load(const BinaryOpSpec& op, const InstrOperands& operands);
    // The float-to-integer conversions and square roots that call a host helper.
    void emit_float_helper_call(const UnaryOpSpec& op, const InstrOperands& operands);
    void emit_truncation(const UnaryOpSpec& op, const InstrOperands& operands);

    std::unique_ptr<live::CodeEmitter> emitter_;
    LiveGeneratorParams params_;
    std::unique_ptr<LiveModuleState> state_;
    bool errored_ = false;
};

} // namespace N64Vexil
