/*
 * Turns one decoded MIPS instruction into a run of generator calls. Each process_instruction call
 * makes a short-lived InstructionTranslator, whose run gathers relocation facts and operands, then
 * takes a dedicated path for control flow and system instructions or a row from the operation
 * tables. Jumps, calls and taken branches translate their delay slot by entering
 * process_instruction again with a fresh step, so the slot's code stands ahead of the transfer.
 * The caller's InstructionStep brings in the relocation cursor and label number and takes back the
 * link and likely flags.
 */
#include "translator/instruction_translation.h"

#include "translator/instruction_tables.h"

#include <cstdio>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace N64Vexil {

namespace {

using I = InstrId;

constexpr int cop0_status = 12;
constexpr int fpu_control_status = 31;

// The relocation that shapes one instruction's immediate or call.
struct RelocFacts {
    bool has_reloc = false;
    // Zero when the immediate is to be used as encoded; has_reloc can still be true then.
    uint8_t type = 0;
    uint16_t section = 0;
    uint32_t offset = 0;
    // Set for a reference symbol under a 26, hi16 or lo16 relocation; a jump that has it is
    // resolved by symbol, not by its encoded target.
    std::optional<uint32_t> symbol_index;
};

bool is_relocatable_local(const Context& context, uint16_t section) {
    return section < context.sections.size() && context.sections[section].relocatable;
}

bool is_relocatable_reference(const Context& context, uint16_t section) {
    return section < context.reference_sections.size() && context.reference_sections[section].relocatable;
}

// Looks only at the relocation under the cursor and does not search, so step.reloc_index must keep
// pace with the address. A cursor past the end or at another address gives empty facts.
RelocFacts relocation_facts(const FunctionTranslation& t, const InstructionStep& step, uint32_t address) {
    RelocFacts facts;
    const auto& relocs = t.context.sections[t.function.section_index].relocs;
    if (step.reloc_index >= relocs.size() || relocs[step.reloc_index].address != address) return facts;
    const Relocation& reloc = relocs[step.reloc_index];
    facts.has_reloc = true;
    facts.section = reloc.target_section;
    // A target in a section that is not relocatable leaves type and offset at 0, yet the section
    // is kept because direct_call searches it for the callee.
    if (!reloc.reference_symbol) {
        if (is_relocatable_local(t.context, reloc.target_section)) {
            facts.type = reloc.type;
            facts.offset = reloc.target_section_offset;
        }
        return facts;
    }
    facts.type = reloc.type;
    facts.offset = reloc.target_section_offset;
    if (reloc.type == reloc_mips_26 || reloc.type == reloc_mips_hi16 || reloc.type == reloc_mips_lo16) {
        facts.symbol_index = reloc.symbol_index;
        const bool linked_section =
            reloc.target_section == section_event || reloc.target_section == section_import;
        // A hi16 or lo16 half against an absolute or fixed reference section loses its type and
        // symbol, so it counts as a plain immediate. A 26 relocation keeps both, since the call
        // still goes by symbol.
        if (!linked_section && !t.context.all_reference_sections_relocatable &&
            (reloc.target_section == section_absolute ||
             !is_relocatable_reference(t.context, reloc.target_section)) &&
            reloc.type != reloc_mips_26) {
            facts.type = 0;
            facts.symbol_index.reset();
        }
    }
    return facts;
}

// The end is computed in 64 bits because it can pass the 32-bit limit: 0xFFFFFFF0 with 4 words
// ends at 0x100000000, which would wrap to 0 and reject every target.
bool target_in_function(const Function& function, uint32_t target) {
    return target >= function.vram && uint64_t{target} < uint64_t{function.vram} + 4 * function.words.size();
}

// Translates one instruction with everything the current one knows; `facts` and `operands` are filled.
class InstructionTranslator {
public:
    InstructionTranslator(const FunctionTranslation& t, InstructionStep& step)
        : t_(t), gen_(t.generator), out_(t.output), step_(step),
          instr_(t.instructions[step.instruction_index]) {}

    bool run();

private:
    bool delay_slot(bool indent);
    void link_goto();
    bool direct_call(uint32_t target, bool tail, bool indent);
    bool tail_call(uint32_t target, bool indent);
    bool register_call(int reg);
    bool branch_to(uint32_t target);
    bool jump(uint32_t target);
    bool jr();
    bool table_rows(InstrId id);
    void fr_check(OperandKind kind);
    void nan_check(OperandKind kind);

    const FunctionTranslation& t_;
    Generator& gen_;
    std::ostream& out_;
    InstructionStep& step_;
    const Instruction& instr_;
    RelocFacts facts_;
    InstrOperands operands_;
};

// Emits the next instruction in place. The slot has its own step, so its flags do not reach the
// caller's, and emit_link_branch stays false there, which keeps the after label out of this copy.
// A jump in last position has no slot, which counts as success.
bool InstructionTranslator::delay_slot(bool indent) {
    const std::size_t next = step_.instruction_index + 1;
    if (next >= t_.instructions.size()) return true;
    InstructionStep slot;
    slot.instruction_index = next;
    slot.indent = indent;
    slot.link_branch_index = step_.link_branch_index;
    slot.reloc_index = step_.reloc_index;
    const auto& relocs = t_.context.sections[t_.function.section_index].relocs;
    // The cursor moves on only if its relocation lies before the slot. For a jal at 0x80001000
    // that owns the current relocation, 0x80001000 < 0x80001004 and the slot gets the next one; a
    // relocation already at 0x80001004 is kept. On the last relocation the cursor stays, and the
    // address check in relocation_facts discards a mismatch.
    if (step_.reloc_index + 1 < relocs.size() &&
        uint64_t{relocs[step_.reloc_index].address} < uint64_t{instr_.vram()} + 4)
        ++slot.reloc_index;
    return process_instruction(t_, slot);
}

// The slot has already run ahead of the call, so control must pass over the copy emitted on the
// slot's own turn; without the goto it would run twice.
void InstructionTranslator::link_goto() {
    if (!step_.needs_link_branch) return;
    out_ << "    ";
    gen_.gen_goto(after_label(step_.link_branch_index));
}

// Settles the destination before emitting the slot, so an unresolved target fails without a
// half-written call. `tail` only suppresses the goto after the call, where tail_call puts a
// return.
bool InstructionTranslator::direct_call(uint32_t target, bool tail, bool indent) {
    const Context& context = t_.context;
    const Function& function = t_.function;
    if (facts_.has_reloc && facts_.section == section_event) {
        step_.needs_link_branch = !tail;
        if (indent) out_ << "    ";
        if (!delay_slot(false)) return false;
        out_ << "    ";
        gen_.gen_trigger_event(facts_.symbol_index.value_or(0));
        link_goto();
        return true;
    }

    enum class Call { reference, module_function, by_name, lookup } call = Call::lookup;
    std::size_t function_index = 0;
    std::string name;
    if (facts_.symbol_index) {
        const uint32_t symbol = *facts_.symbol_index;
        if (facts_.type != reloc_mips_26) {
            fmt::print(stderr, "Unsupported reloc type {} on jal instruction in {}\n", facts_.type,
                       function.name);
            return false;
        }
        // The relocation must point at the symbol itself: a symbol at 0x120 with a relocation
        // offset of 0x128 has an addend of 8 and is refused. An index out of range leaves the
        // record null and is refused too.
        if (!context.skip_addend_check) {
            const ReferenceSymbol* symbol_record = nullptr;
            if (facts_.section == section_import) {
                if (symbol < context.import_symbols.size())
                    symbol_record = &context.import_symbols[symbol].base;
            } else if (symbol < context.reference_symbols.size()) {
                symbol_record = &context.reference_symbols[symbol];
            }
            if (symbol_record == nullptr || symbol_record->section_offset != facts_.offset) {
                fmt::print(stderr, "Function {} uses a MIPS_R_26 addend, which is not supported yet\n",
                           function.name);
                return false;
            }
        }
        call = Call::reference;
    } else {
        // The search starts in the section the relocation names, as several sections may share an
        // address. Without a relocation, or with a section number of 0xFFDC or more, it starts in
        // the caller's own section.
        const uint16_t section =
            facts_.has_reloc && facts_.section < 0xFFDC ? facts_.section : function.section_index;
        switch (find_call_target(context, section, target, function_index)) {
        case CallTargetResult::function:
            call = Call::module_function;
            break;
        case CallTargetResult::static_function:
            if (function.section_index >= t_.static_functions.size()) {
                fmt::print(stderr, "No place to record the static function at 0x{:08X} called in {}\n",
                           target, function.name);
                return false;
            }
            // Repeated calls agree on the name: section 3 and 0x80001234 give static_3_80001234.
            // The address is pushed each time, so the list can hold duplicates.
            name = fmt::format("static_{}_{:08X}", function.section_index, target);
            t_.static_functions[function.section_index].push_back(target);
            call = Call::by_name;
            break;
        case CallTargetResult::use_lookup:
            if (!context.use_lookup_for_all_calls) {
                fmt::print(stderr,
                           "[Info] Ambiguous jal target 0x{:08X} in function {}, falling back to function "
                           "lookup\n",
                           target, function.name);
            }
            call = Call::lookup;
            break;
        case CallTargetResult::none:
            fmt::print(stderr, "No function found for jal target: 0x{:08X}\n", target);
            return false;
        }
    }

    // MIPS runs the delay slot before the callee's first instruction, so its code goes out ahead
    // of the call.
    step_.needs_link_branch = !tail;
    if (indent) out_ << "    ";
    if (!delay_slot(false)) return false;
    out_ << "    ";
    switch (call) {
    case Call::reference:
        gen_.gen_call_reference(context, facts_.section, *facts_.symbol_index, facts_.offset);
        break;
    case Call::module_function:
        gen_.gen_call_module_function(context, function_index);
        break;
    case Call::by_name:
        gen_.gen_call_by_name(name);
        break;
    case Call::lookup:
        gen_.gen_call_lookup_constant(target);
        break;
    }
    link_goto();
    return true;
}

// Becomes an ordinary call followed by a return from the current function; passing true for `tail`
// keeps a goto from coming between the two.
bool InstructionTranslator::tail_call(uint32_t target, bool indent) {
    if (!direct_call(target, true, indent)) return false;
    out_ << "    ";
    gen_.gen_return(t_.context, t_.function_index);
    return true;
}

bool InstructionTranslator::register_call(int reg) {
    if (!delay_slot(false)) return true;
    out_ << "    ";
    gen_.gen_call_lookup_register(reg);
    link_goto();
    return true;
}

// Fills the taken body that table_rows has opened. The slot is translated inside it, so the taken
// path runs the slot and then jumps.
bool InstructionTranslator::branch_to(uint32_t target) {
    const Function& function = t_.function;
    if (!target_in_function(function, target)) {
        if (t_.context.functions_by_vram.contains(target)) {
            fmt::print("Tail call in {} to 0x{:08X}\n", function.name, target);
            std::fflush(stdout);
            return tail_call(target, true);
        }
        // A goto there would name a label the function never places (or places at its first instruction,
        // for a target below it): the code could not be finished, and the author would not learn why.
        fmt::print(stderr, "Function {} branches outside itself to 0x{:08X}, where no function starts\n",
                   function.name, target);
        return false;
    }
    if (!delay_slot(true)) return false;
    out_ << "        ";
    gen_.gen_goto(address_label(target));
    return true;
}

bool InstructionTranslator::jump(uint32_t target) {
    const Function& function = t_.function;
    // A jump relocated against a symbol (an import, an event, a base function) leaves the module: its
    // field holds only the addend, so the address it spells may even lie inside this function.
    if (facts_.symbol_index) return tail_call(target, false);
    // Has to come before the range test, which would accept the instruction's own address and
    // produce a goto to itself. The delay slot is not translated on this path.
    if (target == instr_.vram()) {
        out_ << "    ";
        gen_.gen_pause_self();
        return true;
    }
    if (!target_in_function(function, target)) {
        if (!t_.context.functions_by_vram.contains(target)) {
            fmt::print(stderr, "Unhandled branch in {} at 0x{:08X} to 0x{:08X}\n", function.name,
                       instr_.vram(), target);
            return false;
        }
        fmt::print("[Info] Tail call in {} to 0x{:08X}\n", function.name, target);
        std::fflush(stdout);
        return tail_call(target, false);
    }
    // A failed delay slot fails again in its own turn of the main loop.
    if (!delay_slot(false)) return true;
    out_ << "    ";
    gen_.gen_goto(address_label(target));
    link_goto();
    return true;
}

bool InstructionTranslator::jr() {
    const int rs = instr_.rs();
    if (rs == reg_ra) {
        if (!delay_slot(false)) return true;
        out_ << "    ";
        gen_.gen_return(t_.context, t_.function_index);
        link_goto();
        return true;
    }
    // A table belongs to this jr by address. The slot goes ahead of the switch because it must run
    // whichever case is chosen.
    for (const JumpTableInfo& table : t_.jump_tables) {
        if (table.jr_address != instr_.vram()) continue;
        if (!delay_slot(false)) return false;
        out_ << "    ";
        gen_.gen_switch_open(t_.context, table, rs);
        for (std::size_t i = 0; i < table.entries.size(); ++i) {
            out_ << "        ";
            // Case numbers are entry positions: with entries 0x80001010 and 0x80001040, case 0
            // takes the first label and case 1 the second.
            gen_.gen_switch_case(static_cast<int>(i), address_label(table.entries[i]));
        }
        out_ << "        ";
        gen_.gen_switch_default(instr_.vram(), table.address);
        out_ << "    ";
        gen_.gen_switch_close();
        return true;
    }
    fmt::print("[Info] Indirect tail call in {}\n", t_.function.name);
    std::fflush(stdout);
    // needs_link_branch is still false from run, so no goto is written and the return below
    // directly follows the call.
    register_call(rs);
    out_ << "    ";
    gen_.gen_return(t_.context, t_.function_index);
    return true;
}

void InstructionTranslator::fr_check(OperandKind kind) {
    const int reg = float_register_number(kind, operands_);
    if (reg >= 0) gen_.gen_fr_check(reg);
}

// Unlike fr_check, this does not test the register number; it relies on nan_check_kind giving none
// for an operand without a float register.
void InstructionTranslator::nan_check(OperandKind kind) {
    const NanCheckKind check = nan_check_kind(kind);
    if (check == NanCheckKind::none) return;
    gen_.gen_nan_check(float_register_number(kind, operands_), check == NanCheckKind::double_);
}

// Acts on the first row found in the binary, unary, branch and store tables. Checks are emitted
// ahead of the operation, so they see the inputs before a result overwrites them, as in add.s f2,
// f2, f4.
bool InstructionTranslator::table_rows(InstrId id) {
    if (const BinaryOpSpec* row = binary_op_table.find(id)) {
        out_ << "    ";
        if (row->check_fr) {
            fr_check(row->output);
            fr_check(row->inputs[0]);
            fr_check(row->inputs[1]);
        }
        if (row->check_nan) {
            nan_check(row->inputs[0]);
            nan_check(row->inputs[1]);
            out_ << "\n    ";
        }
        gen_.gen_binary_op(*row, operands_);
        return true;
    }
    if (const UnaryOpSpec* row = unary_op_table.find(id)) {
        out_ << "    ";
        if (row->check_fr) {
            fr_check(row->output);
            fr_check(row->input);
        }
        if (row->check_nan) {
            nan_check(row->input);
            out_ << "\n    ";
        }
        gen_.gen_unary_op(*row, operands_);
        return true;
    }
    if (const BranchOpSpec* row = branch_op_table.find(id)) {
        out_ << "    ";
        gen_.gen_branch_open(*row, operands_);
        out_ << "    ";
        // A linking branch calls from inside the taken body, and direct_call's goto there skips
        // the slot's second copy.
        if (row->link) {
            if (!direct_call(instr_.branch_target(), false, false)) return false;
        } else if (!branch_to(instr_.branch_target())) {
            return false;
        }
        out_ << "    ";
        gen_.gen_branch_close();
        // On MIPS a likely branch runs its slot only when taken. The flag tells the caller that
        // the slot's own copy must not run on the fall-through path.
        step_.is_branch_likely = row->likely;
        return true;
    }
    if (const StoreOpSpec* row = store_op_table.find(id)) {
        out_ << "    ";
        if (row->kind == StoreKind::store_dc1) fr_check(row->value);
        gen_.gen_store(*row, operands_);
        return true;
    }
    fmt::print(stderr, "Unhandled instruction: {}\n", instr_.disassemble());
    return false;
}

bool InstructionTranslator::run() {
    // Cleared first because a caller may pass the same step again, and a stale flag would make
    // link_goto write a stray goto.
    step_.needs_link_branch = false;
    step_.is_branch_likely = false;
    const uint32_t address = instr_.vram();
    InstrId id = instr_.id();

    if (auto text = t_.function.inserted_text.find(static_cast<int32_t>(step_.instruction_index));
        text != t_.function.inserted_text.end()) {
        out_ << "    " << text->second << "\n";
        if (step_.indent) out_ << "    ";
    }
    out_ << "    ";

    std::string assembly;
    if (instr_.is_branch() || id == I::j)
        assembly = instr_.disassemble(address_label(instr_.branch_target()));
    else if (id == I::jal)
        assembly = instr_.disassemble(fmt::format("0x{:08X}", instr_.branch_target()));
    else
        assembly = instr_.disassemble();
    gen_.gen_comment(fmt::format("0x{:08X}: {}", address, assembly));

    // The lw of a jump table is translated as addiu, which has the same rs, rt and immediate
    // fields: lw t0, 0x10(at) leaves at + 0x10 in t0 instead of the loaded word. The assembly
    // comment is already written and still shows lw.
    if (t_.lw_addresses.contains(address)) id = I::addiu;

    facts_ = relocation_facts(t_, step_, address);
    operands_.rd = instr_.rd();
    operands_.rs = instr_.rs();
    operands_.rt = instr_.rt();
    operands_.sa = instr_.sa();
    operands_.fd = instr_.fd();
    operands_.fs = instr_.fs();
    operands_.ft = instr_.ft();
    operands_.fcr = instr_.cop_register();
    operands_.imm16 = instr_.imm16();
    operands_.reloc_as_reference = facts_.symbol_index.has_value() && t_.tag_reference_relocs;
    operands_.reloc_type = facts_.type;
    operands_.reloc_section = facts_.section;
    operands_.reloc_offset = facts_.offset;

    bool handled = true;
    switch (id) {
    case I::j:
    case I::b:
        if (!jump(instr_.branch_target())) return false;
        break;
    case I::jal:
        if (!direct_call(instr_.branch_target(), false, false)) return false;
        break;
    case I::jr:
        if (!jr()) return false;
        break;
    case I::jalr:
        // Only ra is accepted as the link register, which matches jr taking a jump through ra as a
        // return.
        if (instr_.rd() != reg_ra) {
            fmt::print(stderr, "Invalid return address reg for jalr: f{}\n", instr_.rd());
            return false;
        }
        step_.needs_link_branch = true;
        if (delay_slot(false)) {
            out_ << "    ";
            gen_.gen_call_lookup_register(instr_.rs());
            link_goto();
        }
        break;
    case I::mult:
    case I::multu:
    case I::dmult:
    case I::dmultu:
    case I::div:
    case I::divu:
    case I::ddiv:
    case I::ddivu:
        // These instructions fill both HI and LO, so they do not fit a table row with one output.
        out_ << "    ";
        gen_.gen_mul_div(id, instr_.rs(), instr_.rt());
        break;
    case I::add:
    case I::addu:
        // The index register is captured ahead of the addition, whose result may overwrite it, as
        // in addu t0, t0, at. Leaving handled false then sends the addition itself through
        // table_rows.
        for (const JumpTableInfo& table : t_.jump_tables) {
            if (table.addu_address != address) continue;
            out_ << "    ";
            gen_.gen_jump_table_addend(table, table.addend_register);
        }
        handled = false;
        break;
    case I::syscall:
        out_ << "    ";
        gen_.gen_syscall(address);
        out_ << "    ";
        gen_.gen_return(t_.context, t_.function_index);
        break;
    case I::break_:
        out_ << "    ";
        gen_.gen_break(address);
        break;
    case I::nop:
        out_ << "\n";
        break;
    case I::mfc0:
        if (instr_.cop_register() != cop0_status) {
            fmt::print(stderr, "Unhandled cop0 register in mfc0: {}\n", instr_.cop_register());
            return false;
        }
        out_ << "    ";
        gen_.gen_cop0_status_read(instr_.rt());
        break;
    case I::mtc0:
        if (instr_.cop_register() != cop0_status) {
            fmt::print(stderr, "Unhandled cop0 register in mtc0: {}\n", instr_.cop_register());
            return false;
        }
        out_ << "    ";
        gen_.gen_cop0_status_write(instr_.rt());
        break;
    case I::cfc1:
        if (instr_.cop_register() != fpu_control_status) {
            fmt::print(stderr, "Invalid FP control register for cfc1: {}\n", instr_.cop_register());
            return false;
        }
        out_ << "    ";
        gen_.gen_fpu_status_read(instr_.rt());
        break;
    case I::ctc1:
        if (instr_.cop_register() != fpu_control_status) {
            fmt::print(stderr, "Invalid FP control register for ctc1: {}\n", instr_.cop_register());
            return false;
        }
        out_ << "    ";
        gen_.gen_fpu_status_write(instr_.rt());
        break;
    default:
        handled = false;
        break;
    }
    if (!handled && !table_rows(id)) return false;

    // The label follows the instruction's own code, so when this is a delay slot on its own turn,
    // the goto from the call lands past it.
    if (step_.emit_link_branch) {
        out_ << "    ";
        gen_.gen_label(after_label(step_.link_branch_index));
    }
    return true;
}

} // namespace

// function_index is written only when the result is `function`; otherwise it keeps the caller's
// value.
CallTargetResult find_call_target(const Context& context, uint16_t section_index, uint32_t target,
                                  std::size_t& function_index) {
    if (context.use_lookup_for_all_calls) return CallTargetResult::use_lookup;
    thread_local std::vector<std::size_t> accepted;
    accepted.clear();
    if (auto found = context.functions_by_vram.find(target); found != context.functions_by_vram.end()) {
        for (std::size_t candidate : found->second) {
            if (candidate >= context.functions.size()) continue;
            const Function& function = context.functions[candidate];
            // A function without words is no candidate unless the top byte of its vram is 0x8F:
            // 0x8F000010 stays in, 0x80001000 is passed over.
            if (function.words.empty() && (function.vram >> 24) != 0x8F) continue;
            if (function.section_index == section_index) {
                function_index = candidate;
                return CallTargetResult::function;
            }
            // A match in another section counts only if that section is not relocatable, because a
            // relocatable one may sit at a different address at run time.
            if (function.section_index < context.sections.size() &&
                !context.sections[function.section_index].relocatable)
                accepted.push_back(candidate);
        }
    }
    if (section_index < context.sections.size()) {
        const Section& section = context.sections[section_index];
        // An address inside the requested section beats candidates from other sections. For
        // ram_addr 0x80001000 and size 0x100, 0x800010FC is inside and 0x80001100 is not.
        if (target >= section.ram_addr && uint64_t{target} < uint64_t{section.ram_addr} + section.size)
            return CallTargetResult::static_function;
    }
    if (accepted.empty()) return CallTargetResult::none;
    // Several fixed sections have a function at this address, and nothing here tells which is
    // meant.
    if (accepted.size() > 1) return CallTargetResult::use_lookup;
    function_index = accepted.front();
    return CallTargetResult::function;
}

bool process_instruction(const FunctionTranslation& translation, InstructionStep& step) {
    return InstructionTranslator(translation, step).run();
}

} // namespace N64Vexil
