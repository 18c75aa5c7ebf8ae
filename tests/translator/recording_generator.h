// A generator that records every operation as one short line, so tests can compare whole operation
// sequences. Comments are kept apart (they only carry assembly text).
#pragma once

#include "translator/context.h"
#include "translator/generator.h"
#include "translator/jump_table.h"

#include <fmt/format.h>

#include <string>
#include <vector>

// Turns each generator call into text in the order the translator makes it, so a test can compare
// the whole of ops with a list of expected lines. Enumerators are printed as their integer values,
// so reordering one of those enums changes the expected text. Some arguments are left out of the
// lines, and a comparison says nothing about those. Nothing clears the two vectors, so lines from
// several functions pile up in one recorder unless the test uses a new one or clears them itself.
class RecordingGenerator final : public N64Vexil::Generator {
public:
    std::vector<std::string> ops;
    std::vector<std::string> comments;

    // All four operand fields are printed, whether or not the operation uses them, so an expected
    // line must spell out each one. The immediate is in hexadecimal with its prefix: 16 appears as
    // imm=0x10.
    void gen_binary_op(const N64Vexil::BinaryOpSpec& op, const N64Vexil::InstrOperands& o) override {
        ops.push_back(fmt::format("binary {} rd={} rs={} rt={} imm={:#x}", static_cast<int>(op.operation),
                                  o.rd, o.rs, o.rt, o.imm16));
    }
    // Only the source field rt is recorded; the destination is not part of the line.
    void gen_unary_op(const N64Vexil::UnaryOpSpec& op, const N64Vexil::InstrOperands& o) override {
        ops.push_back(fmt::format("unary {} rt={}", static_cast<int>(op.operation), o.rt));
    }
    // The line identifies the kind of store and its two registers, but leaves out the address
    // offset.
    void gen_store(const N64Vexil::StoreOpSpec& op, const N64Vexil::InstrOperands& o) override {
        ops.push_back(fmt::format("store {} rs={} rt={}", static_cast<int>(op.kind), o.rs, o.rt));
    }
    void gen_function_start(std::string_view name, std::size_t index) override {
        ops.push_back(fmt::format("start {} {}", name, index));
    }
    void gen_function_end() override { ops.push_back("end"); }
    // Padded to eight digits, so 0x400 is recorded as 0x00000400. The register form below writes
    // an r before the number, which keeps the two kinds of lookup apart.
    void gen_call_lookup_constant(uint32_t target) override {
        ops.push_back(fmt::format("lookup 0x{:08X}", target));
    }
    void gen_call_lookup_register(int reg) override { ops.push_back(fmt::format("lookup r{}", reg)); }
    // The last argument is dropped, so calls that differ only in it give the same line.
    void gen_call_reference(const N64Vexil::Context&, uint16_t section, std::size_t symbol,
                            uint32_t) override {
        ops.push_back(fmt::format("reference {} {}", section, symbol));
    }
    void gen_call_module_function(const N64Vexil::Context& context, std::size_t index) override {
        // Records the name rather than the index, which keeps expected lines readable. The line
        // has the same form as that of gen_call_by_name, so the text alone does not tell the two
        // apart. An index out of range throws from at() instead of reading past the functions.
        ops.push_back("call " + context.functions.at(index).name);
    }
    void gen_call_by_name(std::string_view name) override { ops.push_back(fmt::format("call {}", name)); }
    void gen_goto(std::string_view target) override { ops.push_back(fmt::format("goto {}", target)); }
    void gen_label(std::string_view name) override { ops.push_back(fmt::format("label {}", name)); }
    void gen_jump_table_addend(const N64Vexil::JumpTableInfo& table, int reg) override {
        // The table is identified here by the address of its jr, whereas gen_switch_open prints
        // the address of the table itself; expected lines for one table therefore hold two
        // different addresses.
        ops.push_back(fmt::format("addend 0x{:08X} r{}", table.jr_address, reg));
    }
    // Only the comparison is kept, not the registers compared. What the branch guards shows up as
    // the lines between this one and endif.
    void gen_branch_open(const N64Vexil::BranchOpSpec& op, const N64Vexil::InstrOperands&) override {
        ops.push_back(fmt::format("if {}", static_cast<int>(op.comparison)));
    }
    void gen_branch_close() override { ops.push_back("endif"); }
    void gen_switch_open(const N64Vexil::Context&, const N64Vexil::JumpTableInfo& table, int) override {
        ops.push_back(fmt::format("switch 0x{:08X}", table.address));
    }
    // Cases are recorded one by one between the switch and endswitch lines, so their order and any
    // repeated label stay visible.
    void gen_switch_case(int index, std::string_view label) override {
        ops.push_back(fmt::format("case {} {}", index, label));
    }
    void gen_switch_default(uint32_t instr, uint32_t table) override {
        ops.push_back(fmt::format("default 0x{:08X} 0x{:08X}", instr, table));
    }
    void gen_switch_close() override { ops.push_back("endswitch"); }
    // Both arguments are dropped: each return looks the same, whichever function it belongs to.
    void gen_return(const N64Vexil::Context&, std::size_t) override { ops.push_back("return"); }
    void gen_fr_check(int fpr) override { ops.push_back(fmt::format("fr_check {}", fpr)); }
    // The flag is formatted as a word, for example nan_check 4 true.
    void gen_nan_check(int fpr, bool is_double) override {
        ops.push_back(fmt::format("nan_check {} {}", fpr, is_double));
    }
    void gen_cop0_status_read(int reg) override { ops.push_back(fmt::format("status_read r{}", reg)); }
    void gen_cop0_status_write(int reg) override { ops.push_back(fmt::format("status_write r{}", reg)); }
    void gen_fpu_status_read(int reg) override { ops.push_back(fmt::format("fcsr_read r{}", reg)); }
    void gen_fpu_status_write(int reg) override { ops.push_back(fmt::format("fcsr_write r{}", reg)); }
    // The instruction is shown by its number in InstrId, so adding an instruction ahead of it in
    // that enum shifts the expected value.
    void gen_mul_div(N64Vexil::InstrId id, int a, int b) override {
        ops.push_back(fmt::format("muldiv {} r{} r{}", static_cast<int>(id), a, b));
    }
    void gen_syscall(uint32_t address) override { ops.push_back(fmt::format("syscall 0x{:08X}", address)); }
    void gen_break(uint32_t address) override { ops.push_back(fmt::format("break 0x{:08X}", address)); }
    void gen_pause_self() override { ops.push_back("pause_self"); }
    void gen_trigger_event(std::size_t index) override { ops.push_back(fmt::format("event {}", index)); }
    // Builds a string of its own from the view, so the caller's text need not outlive the call.
    void gen_comment(std::string_view text) override { comments.emplace_back(text); }
};
