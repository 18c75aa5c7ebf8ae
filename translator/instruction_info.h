// Per-id facts the decoder and its text use: mnemonic, operand layout, class and must-be-zero bits.
#pragma once

#include "translator/instruction_id.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace N64Vexil::detail {

// Where an operand comes from in the word.
enum class Slot : uint8_t {
    none,
    rs,
    rt,
    rd,
    zero, // general registers (zero: the literal $zero of the three-operand divides)
    sa,
    imm_s,
    imm_u, // 16-bit immediate, signed or not
    mem,   // signed offset (rs)
    branch,
    jump, // PC-relative target, 26-bit region target
    fs,
    ft,
    fd,
    cop0_rd,
    cop1_cs,
    cop2_rd,
    cop2_rt,
    syscall_code,
    break_code,
    trap_code,
    cache_op,
};

enum InfoFlag : uint8_t {
    flag_branch = 1,
    flag_likely = 2,
    flag_jump = 4,
    flag_link = 8,
    flag_writes_rd = 16,
    flag_writes_rt = 32,
};

struct InstrInfo {
    std::string_view name;
    std::array<Slot, 4> slots{};
    uint8_t flags = 0;
    uint32_t zero_mask = 0; // bits that must be zero for the encoding to be valid
};

const InstrInfo& instr_info(InstrId id);

} // namespace N64Vexil::detail
