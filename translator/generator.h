// The abstract code emitter the function translator drives: 32 operations, in a fixed slot order, that
// together say what each MIPS instruction does. The live generator emits machine code, the C generator
// C text. Generators are owned and destroyed through their concrete type, so there is no virtual
// destructor here.
#pragma once

#include "translator/instruction_id.h"
#include "translator/operations.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace N64Vexil {

// Both types appear below only by reference, so declarations suffice; an implementation that reads
// their members needs the full headers.
class Context;
struct JumpTableInfo;

// Every operation is pure virtual, so a concrete generator must define all 32. The numbers follow
// declaration order: inserting or moving an operation shifts the slots after it.
class Generator {
public:
    virtual void gen_binary_op(const BinaryOpSpec& op, const InstrOperands& operands) = 0;       // 0
    virtual void gen_unary_op(const UnaryOpSpec& op, const InstrOperands& operands) = 0;         // 1
    virtual void gen_store(const StoreOpSpec& op, const InstrOperands& operands) = 0;            // 2
    // The first call for a function, made even when its body is omitted. The name is a view, so a
    // generator that needs it later must copy it.
    virtual void gen_function_start(std::string_view function_name, std::size_t func_index) = 0; // 3
    // Reached only on success: when translate() fails, a started function gets no matching end,
    // and a generator must cope with that.
    virtual void gen_function_end() = 0;                                                         // 4
    virtual void gen_call_lookup_constant(uint32_t target_vram) = 0;                             // 5
    virtual void gen_call_lookup_register(int reg) = 0;                                          // 6
    // section_index 0xFFFD: an import symbol; 0xFFFC: an event symbol; otherwise a reference symbol.
    virtual void gen_call_reference(const Context& context, uint16_t section_index, std::size_t symbol_index,
                                    uint32_t target_section_offset) = 0;                          // 7
    virtual void gen_call_module_function(const Context& context, std::size_t func_index) = 0;    // 8
    virtual void gen_call_by_name(std::string_view name) = 0;                                     // 9
    // The target may not have been emitted yet: the goto over a likely branch's delay slot
    // precedes its skip label. An emitter that needs addresses has to resolve such forward jumps
    // later.
    virtual void gen_goto(std::string_view target) = 0;                                           // 10
    // Callers pass temporary strings, as in gen_label(address_label(x)), so the view is dead once
    // the call returns. Keep a copy, not the view.
    virtual void gen_label(std::string_view label_name) = 0;                                      // 11
    virtual void gen_jump_table_addend(const JumpTableInfo& jtbl, int reg) = 0;                   // 12
    virtual void gen_branch_open(const BranchOpSpec& op, const InstrOperands& operands) = 0;      // 13
    virtual void gen_branch_close() = 0;                                                          // 14
    virtual void gen_switch_open(const Context& context, const JumpTableInfo& jtbl, int reg) = 0; // 15
    virtual void gen_switch_case(int case_index, std::string_view target_label) = 0;              // 16
    virtual void gen_switch_default(uint32_t instr_vram, uint32_t jtbl_vram) = 0;                 // 17
    virtual void gen_switch_close() = 0;                                                          // 18
    virtual void gen_return(const Context& context, std::size_t func_index) = 0;                  // 19
    virtual void gen_fr_check(int fpr) = 0;                                                       // 20
    virtual void gen_nan_check(int fpr, bool is_double) = 0;                                      // 21
    virtual void gen_cop0_status_read(int reg) = 0;                                               // 22
    virtual void gen_cop0_status_write(int reg) = 0;                                              // 23
    virtual void gen_fpu_status_read(int reg) = 0;                                                // 24
    virtual void gen_fpu_status_write(int reg) = 0;                                               // 25
    // Takes two registers and no destination, since MIPS multiply and divide leave their results
    // in HI and LO.
    virtual void gen_mul_div(InstrId instr_id, int reg1, int reg2) = 0;                           // 26
    virtual void gen_syscall(uint32_t instr_vram) = 0;                                            // 27
    virtual void gen_break(uint32_t instr_vram) = 0;                                              // 28
    virtual void gen_pause_self() = 0;                                                            // 29
    virtual void gen_trigger_event(std::size_t event_index) = 0;                                  // 30
    virtual void gen_comment(std::string_view comment) = 0;                                       // 31

protected:
    Generator() = default;
    Generator(const Generator&) = default;
    Generator& operator=(const Generator&) = default;
    // Protected and not virtual: deleting through a Generator pointer from outside does not
    // compile, and no destructor takes up a slot among the numbered operations.
    ~Generator() = default;
};

// Label names: emitters only compare them.
inline std::string address_label(uint32_t vram) {
    // Eight zero-padded upper-case digits give each address exactly one spelling: 0x80000400 is
    // always L_80000400, so a goto and its label match as text.
    return fmt::format("L_{:08X}", vram);
}
inline std::string skip_label(std::size_t counter) {
    // translate() restarts its counter at 0 for each function, so these names are unique only
    // within one function.
    return fmt::format("skip_{}", counter);
}
inline std::string after_label(std::size_t counter) {
    // The prefix keeps these apart from skip labels that have the same counter value.
    return fmt::format("after_{}", counter);
}

} // namespace N64Vexil
