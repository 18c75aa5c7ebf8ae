// gen_switch_open: a switch is one bounds check and one jump through a host array of native addresses,
// which finish fills once the code is placed.
#include "translator/context.h"
#include "translator/jump_table.h"
#include "translator/live/live_generator.h"
#include "translator/live/operand_location.h"

namespace N64Vexil {

namespace x86 = live::x86;

void LiveGenerator::gen_switch_open(const Context& context, const JumpTableInfo& jtbl, int reg) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    LiveModuleState& state = *state_;
    if (jtbl.section_index >= context.sections.size() || jtbl.entries.empty()) return refuse();
    const Section& section = context.sections[jtbl.section_index];

    std::vector<std::string> names;
    names.reserve(jtbl.entries.size());
    for (uint32_t entry : jtbl.entries) names.push_back(address_label(entry));
    state.pending_jump_tables.push_back(std::move(names));
    JumpTableArray& targets =
        state.jump_table_arrays.emplace_back(std::make_unique<uintptr_t[]>(jtbl.entries.size()));

    // The register holds the address of the table entry; its distance from the table is 4 x the index.
    x86::Assembler& as = e->assembler();
    const x86::Gp& index = live::temporary_1;
    live::load(as, index, live::general_register_input(reg), 8);
    if (section.relocatable) {
        // The section's address is known only at run time: read it from the module's section addresses.
        uint64_t section_index = jtbl.section_index;
        if (!params_.section_index_remap.empty()) {
            if (section_index >= params_.section_index_remap.size()) return refuse();
            section_index = params_.section_index_remap[section_index];
        }
        if (params_.local_section_addresses == nullptr) return refuse();
        const x86::Gp& table = live::temporary_4;
        as.mov(table,
               asmjit::imm(reinterpret_cast<uint64_t>(params_.local_section_addresses + section_index)));
        as.mov(table.r32(), x86::dword_ptr(table));
        as.add(table.r32(), asmjit::imm(static_cast<int32_t>(jtbl.address - section.ram_addr)));
        as.movsxd(table, table.r32());
        as.sub(index, table);
    } else {
        as.mov(live::temporary_4, asmjit::imm(static_cast<int64_t>(static_cast<int32_t>(jtbl.address))));
        as.sub(index, live::temporary_4);
    }

    // An entry past the table, or an address below it (a huge unsigned distance), reports the switch.
    const asmjit::Label out_of_range = as.newLabel();
    as.mov(live::temporary_4, asmjit::imm(uint64_t{4} * jtbl.entries.size()));
    as.cmp(index, live::temporary_4);
    as.jae(out_of_range);
    state.switch_errors.push_back({jtbl.jr_address, jtbl.address, state.current_function_name, out_of_range});

    // Guest entries are 4 bytes apart, host entries 8.
    as.add(index, index);
    as.mov(live::temporary_2, asmjit::imm(reinterpret_cast<uint64_t>(targets.get())));
    as.jmp(x86::qword_ptr(live::temporary_2, index));
}

} // namespace N64Vexil
