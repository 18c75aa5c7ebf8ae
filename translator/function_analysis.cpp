/*
 * Finds a function's switch tables by following values through 32 register traces and a growing
 * array of stack traces, then reading the tables from the code image. track_instruction() updates
 * the traces and appends a table when a jr goes through a traced load, while analyze_jump_tables()
 * runs it over the function and completes and sizes what it found. GOT-relative addresses must be
 * completed before the sort, and the sort must come before sizing, because a table's end is taken
 * from the next different address.
 */
#include "translator/function_analysis.h"

#include "translator/code_image.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace N64Vexil {

namespace {

using I = InstrId;

// The cast to int16_t makes bit 15 the sign: 0xFFF8 becomes -8, where plain widening would give
// 65528.
int32_t sign_extend16(uint16_t value) {
    return static_cast<int16_t>(value);
}

// A word access to the stack must be aligned and at or above the stack pointer. On success `slot` is the
// slot index and the stack array holds it.
bool stack_slot(const Instruction& instruction, std::vector<RegisterTrace>& stack, const char* what,
                std::size_t& slot) {
    const int32_t offset = sign_extend16(instruction.imm16());
    if (offset % 4 != 0) {
        fmt::print(stderr, "Invalid alignment on offset for {} stack: {}\n", what, offset);
        return false;
    }
    if (offset < 0) {
        fmt::print(stderr, "Negative offset for {} stack: {}\n", what, offset);
        return false;
    }
    slot = static_cast<std::size_t>(offset / 4);
    // Offset 0x18 is slot 6 and grows the array to seven entries. New entries are empty traces, so
    // loading a slot that was not stored to yields "nothing known".
    if (stack.size() <= slot) stack.resize(slot + 1);
    return true;
}

void track_load(const Instruction& instruction, std::span<RegisterTrace, 32> registers, bool has_got) {
    const RegisterTrace base = registers[instruction.rs()];
    const uint16_t imm = instruction.imm16();
    RegisterTrace loaded;
    if (base.has_lui && base.has_addend) {
        // The low half of the address may come from the addiu or from the lw, but not from both.
        // lui 0x800A with lw offset 0x8100 gives 0x800A0000 - 0x7F00 = 0x80098100. With an addiu
        // and a nonzero offset, `loaded` stays empty and a jr through it adds no table.
        if (imm == 0 || !base.has_addiu) {
            loaded.table_address =
                base.lui_value + static_cast<uint32_t>(imm != 0 ? sign_extend16(imm) : base.addiu_value);
            loaded.load_address = instruction.vram();
            loaded.load_addu_address = base.addu_address;
            loaded.load_addend_register = base.addend_register;
            loaded.has_table_load = true;
        }
    } else if (base.has_got_offset && base.has_addend) {
        // Only the lw's immediate is known here; analyze_jump_tables() adds the GOT entry and the
        // section's ram_addr.
        loaded.table_address = imm;
        loaded.load_address = instruction.vram();
        loaded.load_addu_address = base.addu_address;
        loaded.load_addend_register = base.addend_register;
        loaded.got_offset = base.got_offset;
        loaded.has_got_table_load = true;
    } else if (instruction.rs() == reg_gp && has_got) {
        loaded.got_offset = imm;
        loaded.has_got_offset = true;
    }
    // Written for unrecognised bases too, so that rt's old trace is not taken for the newly loaded
    // value.
    registers[instruction.rt()] = loaded;
}

// rd = rs + zero or zero + rt carries the other register's trace; anything else forgets it.
void track_move(const Instruction& instruction, std::span<RegisterTrace, 32> registers) {
    const int rs = instruction.rs();
    const int rt = instruction.rt();
    if (rs == 0)
        registers[instruction.rd()] = registers[rt];
    else if (rt == 0)
        registers[instruction.rd()] = registers[rs];
    else
        registers[instruction.rd()] = RegisterTrace{};
}

void track_addu(const Instruction& instruction, std::span<RegisterTrace, 32> registers) {
    const int rs = instruction.rs();
    const int rt = instruction.rt();
    const RegisterTrace& a = registers[rs];
    const RegisterTrace& b = registers[rt];
    auto add_index = [&](const RegisterTrace& source, int other) {
        // Copied before rd is written, since rd may be the very register `source` refers to.
        RegisterTrace result = source;
        result.addend_register = static_cast<uint8_t>(other);
        result.addu_address = instruction.vram();
        result.has_addend = true;
        registers[instruction.rd()] = result;
    };
    // The tests run in order: GOT value plus index, loaded GOT table entry plus gp, lui value plus
    // index. When exactly one side carries the mark, the other register is taken as the index.
    if (a.has_got_offset != b.has_got_offset) {
        add_index(a.has_got_offset ? a : b, a.has_got_offset ? rt : rs);
    } else if ((rs == reg_gp || rt == reg_gp) && a.has_got_table_load != b.has_got_table_load) {
        // This addu applies gp to an entry already loaded and adds no index, so the trace passes
        // on unchanged and the jr still sees the table load.
        registers[instruction.rd()] = a.has_got_table_load ? a : b;
    } else if (a.has_lui != b.has_lui) {
        add_index(a.has_lui ? a : b, a.has_lui ? rt : rs);
    } else {
        track_move(instruction, registers);
    }
}

} // namespace

// `registers` and `stack` carry the state between calls, so instructions must be passed in address
// order, starting from empty traces.
bool track_instruction(const Instruction& instruction, std::vector<JumpTableInfo>& jump_tables,
                       std::span<RegisterTrace, 32> registers, std::vector<RegisterTrace>& stack,
                       bool has_got) {
    const int rs = instruction.rs();
    const int rt = instruction.rt();
    switch (instruction.id()) {
    case I::addiu: {
        RegisterTrace result = registers[rs];
        // A trace has room for one addiu, so a second one on the same value drops it. lui 0x800A
        // then addiu 0x1234 is kept as 0x800A0000 and 0x1234, which are summed only at the load.
        if (result.has_addiu) {
            result = RegisterTrace{};
        } else {
            result.addiu_value = sign_extend16(instruction.imm16());
            result.has_addiu = true;
        }
        registers[rt] = result;
        return true;
    }
    case I::lui: {
        RegisterTrace result;
        result.lui_value = uint32_t{instruction.imm16()} << 16;
        result.has_lui = true;
        registers[rt] = result;
        return true;
    }
    case I::sw: {
        // Only slots addressed from sp are modelled; a store through another base changes no
        // trace.
        if (rs != reg_sp) return true;
        std::size_t slot = 0;
        if (!stack_slot(instruction, stack, "sw to", slot)) return false;
        stack[slot] = registers[rt];
        return true;
    }
    case I::lw: {
        if (rs != reg_sp) {
            track_load(instruction, registers, has_got);
            return true;
        }
        std::size_t slot = 0;
        if (!stack_slot(instruction, stack, "lw from", slot)) return false;
        registers[rt] = stack[slot];
        return true;
    }
    case I::addu:
        track_addu(instruction, registers);
        return true;
    case I::or_:
    case I::daddu:
        track_move(instruction, registers);
        return true;
    case I::jr: {
        if (rs == reg_ra) return true;
        const RegisterTrace& target = registers[rs];
        // Without a traced table load the jr is no switch this pass can describe, which is not an
        // error.
        if (!target.has_table_load && !target.has_got_table_load) return true;
        JumpTableInfo table;
        table.address = target.table_address;
        table.addend_register = target.load_addend_register;
        table.lw_address = target.load_address;
        table.addu_address = target.load_addu_address;
        table.jr_address = instruction.vram();
        // Whether got_offset is set later decides if the address and the entries need the GOT
        // correction.
        if (!target.has_table_load) table.got_offset = target.got_offset;
        jump_tables.push_back(std::move(table));
        return true;
    }
    default:
        // An instruction without a rule above makes its destination unknown, so that an old trace
        // does not describe a new value.
        if (instruction.writes_rd()) registers[instruction.rd()] = RegisterTrace{};
        if (instruction.writes_rt()) registers[rt] = RegisterTrace{};
        return true;
    }
}

bool analyze_jump_tables(const Context& context, const Function& function,
                         std::span<const Instruction> instructions, std::vector<JumpTableInfo>& jump_tables) {
    const Section& section = context.sections.at(function.section_index);
    const bool has_got = section.got_address.has_value();
    const uint32_t got_address = section.got_address.value_or(0);

    std::array<RegisterTrace, 32> registers{};
    std::vector<RegisterTrace> stack;
    // A jr is recorded before its delay slot is tracked, so writes in the delay slot cannot alter
    // the table it found.
    for (const Instruction& instruction : instructions) {
        if (!track_instruction(instruction, jump_tables, registers, stack, has_got)) return false;
    }

    // Image offsets are computed in 32 bits, as the guest addresses they come from.
    auto image_offset = [&](uint32_t address) { return address + function.rom - function.vram; };
    const std::span<const uint8_t> image(context.rom);

    if (has_got) {
        for (JumpTableInfo& table : jump_tables) {
            if (!table.got_offset) continue;
            const uint32_t entry_offset = image_offset(got_address + *table.got_offset);
            const auto entry = read_image_word(image, entry_offset);
            if (!entry) {
                fmt::print(
                    stderr,
                    "Global offset table entry at 0x{:08X} for jump table of instruction 0x{:08X} lies "
                    "outside the code image\n",
                    got_address + *table.got_offset, table.jr_address);
                return false;
            }
            // The address held only the lw's immediate so far: immediate 0x40, GOT entry 0x2000
            // and ram_addr 0x80100000 give 0x80102040.
            table.address += *entry + section.ram_addr;
        }
    }

    std::stable_sort(jump_tables.begin(), jump_tables.end(),
                     [](const JumpTableInfo& a, const JumpTableInfo& b) { return a.address < b.address; });

    // 64-bit arithmetic keeps the end from wrapping to a small value for code near the top of the
    // address space.
    const uint64_t function_end = uint64_t{function.vram} + 4 * uint64_t{function.words.size()};
    // A table whose first word is the address of something outside the function holds function pointers:
    // its jr is an indirect tail call (a sibling call through the table), not a switch. It still ends the
    // table before it, as any other data would.
    std::vector<bool> function_pointers(jump_tables.size(), false);
    for (std::size_t t = 0; t < jump_tables.size(); ++t) {
        JumpTableInfo& table = jump_tables[t];
        // Two jumps through one table (a switch the compiler duplicated) share its entries.
        uint64_t end = 0xFFFFFFFFull;
        // Tables at 0x80001000, 0x80001000 and 0x80001040 give both of the first two the end
        // 0x80001040, at most 16 entries each. Stopping at an equal address would leave the first
        // one empty.
        for (std::size_t next = t + 1; next < jump_tables.size(); ++next)
            if (jump_tables[next].address != table.address) {
                end = jump_tables[next].address;
                break;
            }
        // Assumes the table lies as far from its image position as the function does: with rom
        // 0x1000 and vram 0x80000400, a table at 0x80020000 is at offset 0x20C00.
        table.image_offset = image_offset(table.address);
        table.section_index = function.section_index;
        for (uint64_t address = table.address; address < end; address += 4) {
            // The entries stop at the end of the image at the latest.
            const auto word =
                read_image_word(image, uint64_t{table.image_offset} + (address - table.address));
            if (!word) break;
            uint32_t value = *word;
            if (has_got && table.got_offset) value += got_address;
            if (value < function.vram || value >= function_end) {
                // True only if the very first word is outside the function; after at least one
                // good entry, such a word just ends the table.
                function_pointers[t] = address == table.address;
                break;
            }
            table.entries.push_back(value);
        }
        // Reached when not even the first word could be read.
        if (table.entries.empty() && !function_pointers[t]) {
            fmt::print("Failed to determine size of jump table at 0x{:08X} for instruction at 0x{:08X}\n",
                       table.address, table.jr_address);
            std::fflush(stdout);
            return false;
        }
    }
    std::vector<JumpTableInfo> switches;
    for (std::size_t t = 0; t < jump_tables.size(); ++t)
        if (!function_pointers[t]) switches.push_back(std::move(jump_tables[t]));
    // The result is ordered by table address, not by the position of the jr in the function.
    jump_tables = std::move(switches);
    return true;
}

} // namespace N64Vexil
