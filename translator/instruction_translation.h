// Translation of one MIPS instruction into generator operations: relocation facts, delay slots, calls,
// returns, tail calls, jump-table switches and the table-driven operations. The function translator calls
// it once per instruction in address order; it calls itself again for the delay slot of a jump or branch.
#pragma once

#include "translator/context.h"
#include "translator/generator.h"
#include "translator/instruction.h"
#include "translator/jump_table.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <unordered_set>
#include <vector>

namespace N64Vexil {

enum class CallTargetResult : uint8_t {
    none = 0,
    function = 1,        // `function_index` names it
    static_function = 2, // inside the requested section where no function starts
    use_lookup = 3,      // ambiguous: look it up at run time
};

// Where a direct call to `target` lands, searched from `section_index`.
CallTargetResult find_call_target(const Context& context, uint16_t section_index, uint32_t target,
                                  std::size_t& function_index);

// What the function being translated shares with every instruction of it.
struct FunctionTranslation {
    Generator& generator;
    const Context& context;
    const Function& function;
    std::size_t function_index;
    const std::vector<JumpTableInfo>& jump_tables;
    const std::unordered_set<uint32_t>& lw_addresses; // the jump tables' lw instructions
    std::span<const Instruction> instructions;
    std::ostream& output;
    bool tag_reference_relocs;
    // One list per section of the addresses that need a static function.
    std::span<std::vector<uint32_t>> static_functions;
};

// The state that changes from one instruction to the next.
struct InstructionStep {
    std::size_t instruction_index = 0;
    bool indent = false;           // translated inside a branch body
    bool emit_link_branch = false; // end with the label "after_{link_branch_index}"
    std::size_t link_branch_index = 0;
    std::size_t reloc_index = 0;    // cursor into the function's section's relocations
    bool needs_link_branch = false; // out: emitted a goto to "after_{link_branch_index}"
    bool is_branch_likely = false;  // out: a likely branch
};

// Translates one instruction. False after a printed message.
bool process_instruction(const FunctionTranslation& translation, InstructionStep& step);

} // namespace N64Vexil
