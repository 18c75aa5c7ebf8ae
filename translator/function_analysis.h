// The one linear pass over a function's instructions that finds its jump tables (switch statements
// lowered to a load from a table indexed by a register and a jump through the loaded address) and sizes
// each table from the code image. Values are followed through lui/addiu/addu/lw and through word stores
// to and loads from the stack; branches are not followed.
#pragma once

#include "translator/context.h"
#include "translator/instruction.h"
#include "translator/jump_table.h"

#include <cstdint>
#include <span>
#include <vector>

namespace N64Vexil {

// What the pass knows about one general register or one stack slot; all zero when nothing is known.
struct RegisterTrace {
    uint32_t lui_value = 0;    // the lui immediate shifted left by 16
    int32_t addiu_value = 0;   // the sign-extended immediate of an addiu after the lui
    uint32_t addu_address = 0; // the addu that added an index register
    uint8_t addend_register = 0;
    uint32_t got_offset = 0; // offset into the global offset table the value came from
    bool has_lui = false;
    bool has_addiu = false;
    bool has_addend = false;
    bool has_got_offset = false;
    uint32_t load_address = 0;      // the lw that loaded a table entry
    uint32_t load_addu_address = 0; // the addu_address of that lw's base
    uint32_t table_address = 0;     // the table the lw read (GOT-relative: the lw's offset, completed later)
    uint8_t load_addend_register = 0;
    bool has_table_load = false;
    bool has_got_table_load = false;
};

// Finds and sizes the function's jump tables into `jump_tables` (expected empty). A traced table whose
// first word lies outside the function is a table of function pointers and no jump table: its jr stays an
// indirect tail call. False after a printed message when a stack offset is unusable, the global offset
// table cannot be read, or a table has no readable entry.
bool analyze_jump_tables(const Context& context, const Function& function,
                         std::span<const Instruction> instructions, std::vector<JumpTableInfo>& jump_tables);

// One step of the pass. False after a printed message for a misaligned or negative stack offset.
bool track_instruction(const Instruction& instruction, std::vector<JumpTableInfo>& jump_tables,
                       std::span<RegisterTrace, 32> registers, std::vector<RegisterTrace>& stack,
                       bool has_got);

} // namespace N64Vexil
