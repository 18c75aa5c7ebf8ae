// Operand lists and assembly text of decoded instructions.
#include "translator/instruction.h"

#include "translator/instruction_info.h"

#include <fmt/format.h>

namespace N64Vexil {

namespace {

// The index is the register number, so the order is fixed: entry 29 is $sp, matching reg_sp.
constexpr std::array<std::string_view, 32> gpr_names{
    "$zero", "$at", "$v0", "$v1", "$a0", "$a1", "$a2", "$a3", "$t0", "$t1", "$t2",
    "$t3",   "$t4", "$t5", "$t6", "$t7", "$s0", "$s1", "$s2", "$s3", "$s4", "$s5",
    "$s6",   "$s7", "$t8", "$t9", "$k0", "$k1", "$gp", "$sp", "$fp", "$ra"};

// Writes a minus sign and the magnitude instead of two's complement, so -24 reads -0x18 and not
// 0xFFFFFFFFFFFFFFE8.
void append_signed_hex(std::string& out, int64_t value) {
    if (value < 0) {
        // Operands decoded from a 32-bit word are far from the int64_t minimum, so the negation
        // cannot overflow.
        fmt::format_to(std::back_inserter(out), "-0x{:X}", static_cast<uint64_t>(-value));
    } else {
        fmt::format_to(std::back_inserter(out), "0x{:X}", static_cast<uint64_t>(value));
    }
}

void append_operand(std::string& out, const Operand& op, std::string_view target_text) {
    switch (op.type) {
    case OperandType::gpr:
        // The mask keeps the index inside the 32 names even for an Operand that was filled in by
        // hand.
        out += gpr_names[op.value & 31];
        break;
    case OperandType::fpr:
        fmt::format_to(std::back_inserter(out), "$f{}", op.value);
        break;
    case OperandType::cop0_register:
    case OperandType::cop1_control:
    case OperandType::cop2_register:
        fmt::format_to(std::back_inserter(out), "${}", op.value);
        break;
    case OperandType::immediate:
    case OperandType::code:
        append_signed_hex(out, op.value);
        break;
    case OperandType::memory:
        append_signed_hex(out, op.value);
        fmt::format_to(std::back_inserter(out), "({})", gpr_names[op.base & 31]);
        break;
    case OperandType::target:
        // Without a label the address is printed with eight digits, such as 0x80000400.
        if (target_text.empty()) {
            fmt::format_to(std::back_inserter(out), "0x{:08X}", static_cast<uint32_t>(op.value));
        } else {
            out += target_text;
        }
        break;
    }
}

} // namespace

// Visits the slots in table order and skips the empty ones. push does not check for room, and the
// list holds four: each slot adds at most one operand, except break_code, which can add two but is
// the only slot of its row.
OperandList Instruction::operands() const {
    using detail::Slot;
    OperandList list;
    const detail::InstrInfo& info = detail::instr_info(id_);
    auto gpr = [](int reg) { return Operand{OperandType::gpr, reg}; };
    for (Slot slot : info.slots) {
        switch (slot) {
        case Slot::none:
            break;
        case Slot::rs:
            list.push(gpr(rs()));
            break;
        case Slot::rt:
            list.push(gpr(rt()));
            break;
        case Slot::rd:
            // jalr names its link register only when it is not $ra.
            if (id_ != InstrId::jalr || rd() != 31) list.push(gpr(rd()));
            break;
        case Slot::zero:
            list.push(gpr(0));
            break;
        case Slot::sa:
            list.push({OperandType::immediate, sa()});
            break;
        case Slot::imm_s:
            list.push({OperandType::immediate, simm16()});
            break;
        case Slot::imm_u:
            list.push({OperandType::immediate, imm16()});
            break;
        case Slot::mem:
            list.push({OperandType::memory, simm16(), static_cast<uint8_t>(rs())});
            break;
        case Slot::branch:
        case Slot::jump:
            // The unsigned address is widened to int64_t, so one at or above 0x80000000 stays
            // positive.
            list.push({OperandType::target, branch_target()});
            break;
        case Slot::fs:
            list.push({OperandType::fpr, fs()});
            break;
        case Slot::ft:
            list.push({OperandType::fpr, ft()});
            break;
        case Slot::fd:
            list.push({OperandType::fpr, fd()});
            break;
        case Slot::cop0_rd:
            list.push({OperandType::cop0_register, rd()});
            break;
        case Slot::cop1_cs:
            list.push({OperandType::cop1_control, rd()});
            break;
        case Slot::cop2_rd:
            list.push({OperandType::cop2_register, rd()});
            break;
        case Slot::cop2_rt:
            list.push({OperandType::cop2_register, rt()});
            break;
        case Slot::syscall_code:
            // The code is the 20 bits from 6 to 25. Zero is left out, so a plain syscall prints
            // without operands.
            if (uint32_t code = (word_ >> 6) & 0xFFFFF; code != 0) list.push({OperandType::code, code});
            break;
        case Slot::break_code: {
            uint32_t code1 = (word_ >> 16) & 0x3FF;
            uint32_t code2 = (word_ >> 6) & 0x3FF;
            // The first code is also listed when it is zero but the second is not, or the second
            // would be read as the first: 0 and 5 give "0x0, 0x5", while 7 and 0 give just "0x7".
            if (code1 != 0 || code2 != 0) list.push({OperandType::code, code1});
            if (code2 != 0) list.push({OperandType::code, code2});
            break;
        }
        case Slot::trap_code:
            if (uint32_t code = (word_ >> 6) & 0x3FF; code != 0) list.push({OperandType::code, code});
            break;
        case Slot::cache_op:
            list.push({OperandType::code, rt()});
            break;
        }
    }
    return list;
}

std::string Instruction::disassemble(std::string_view target_text) const {
    // An undecoded word is shown as raw data, which keeps all its bits visible.
    if (id_ == InstrId::invalid) return fmt::format(".word      0x{:08X}", word_);
    OperandList ops = operands();
    // Returns before the padding below, so nop and the like have no trailing spaces.
    if (ops.size == 0) return std::string(mnemonic());
    // Mnemonics of up to ten characters are padded to ten plus a space, which lines up the
    // operands.
    std::string out = fmt::format("{:<10} ", mnemonic());
    bool first = true;
    for (const Operand& op : ops) {
        if (!first) out += ", ";
        first = false;
        append_operand(out, op, target_text);
    }
    return out;
}

} // namespace N64Vexil
