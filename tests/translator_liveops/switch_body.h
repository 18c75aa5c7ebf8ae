// A function body around one jump table, as the function translator emits it for a switch: the table
// jump, then one labelled entry per case that sets r2 to (entry number + 1) << 16 and returns. Register
// r8 holds the entry number x 4 (what the C path indexes with), r9 the address of the table entry (what
// the live path indexes with).
#pragma once

#include "machine.h"
#include "translator/jump_table.h"

#include <cstdint>

namespace live_test {

inline N64Vexil::JumpTableInfo three_entry_table(uint32_t address, uint32_t jr_address,
                                                 uint16_t section = 0) {
    return {address, 8, 0, 0, 0, jr_address, section, std::nullopt, {0x80000010, 0x80000020, 0x80000030}};
}

inline void switch_body(N64Vexil::Generator& g, const N64Vexil::Context& context,
                        const N64Vexil::JumpTableInfo& table) {
    g.gen_jump_table_addend(table, 8);
    g.gen_switch_open(context, table, 9);
    for (std::size_t i = 0; i < table.entries.size(); ++i)
        g.gen_switch_case(static_cast<int>(i), N64Vexil::address_label(table.entries[i]));
    g.gen_switch_default(table.jr_address, table.address);
    g.gen_switch_close();
    g.gen_return(context, 0);
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        g.gen_label(N64Vexil::address_label(table.entries[i]));
        instruction(g, N64Vexil::InstrId::lui, {.rt = 2, .imm16 = static_cast<uint16_t>(i + 1)});
        g.gen_return(context, 0);
    }
}

// The registers of a switch on `entry` (which may lie outside the table) of a table at `table_address`.
inline void switch_on(vexil_context& ctx, uint32_t table_address, int64_t entry) {
    ctx.r8 = static_cast<uint64_t>(4 * entry);
    ctx.r9 = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(table_address)) + 4 * entry);
}

} // namespace live_test
