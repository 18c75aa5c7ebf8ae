// One decoded VR4300 (MIPS III with COP0 and COP1) instruction: its id, fields, class, branch target,
// operands and assembly text. Decoding is pure apart from the process-wide pseudo-form choice.
#pragma once

#include "translator/instruction_id.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace N64Vexil {

// The general registers that calls and the ABI give a role: global pointer, stack pointer and the
// return address.
inline constexpr int reg_gp = 28;
inline constexpr int reg_sp = 29;
inline constexpr int reg_ra = 31;

enum class OperandType : uint8_t {
    gpr,           // general register number
    fpr,           // float register number
    cop0_register, // coprocessor-0 register number
    cop1_control,  // coprocessor-1 control register number
    cop2_register, // coprocessor-2 register number
    immediate,     // an immediate value (signed where the instruction treats it as signed)
    memory,        // value is the signed offset, base the general register
    target,        // a branch or jump target address
    code,          // a trap, break or system-call code, or a cache/prefetch operation
};

struct Operand {
    OperandType type = OperandType::immediate;
    int64_t value = 0;
    uint8_t base = 0;

    friend bool operator==(const Operand&, const Operand&) = default;
};

struct OperandList {
    std::array<Operand, 4> items{};
    uint8_t size = 0;

    const Operand* begin() const { return items.data(); }
    const Operand* end() const { return items.data() + size; }
    void push(Operand op) { items[size++] = op; }
};

class Instruction {
public:
    Instruction() = default;
    // Decodes `word` (host order) found at guest address `vram`, with the current pseudo forms.
    Instruction(uint32_t word, uint32_t vram);

    InstrId id() const { return id_; }
    uint32_t word() const { return word_; }
    uint32_t vram() const { return vram_; }
    bool is_valid() const { return id_ != InstrId::invalid; }

    int rs() const { return static_cast<int>((word_ >> 21) & 31); }
    int rt() const { return static_cast<int>((word_ >> 16) & 31); }
    int rd() const { return static_cast<int>((word_ >> 11) & 31); }
    int sa() const { return static_cast<int>((word_ >> 6) & 31); }
    int fs() const { return rd(); }
    int ft() const { return rt(); }
    int fd() const { return sa(); }
    // The coprocessor register named by bits 11..15 (cop0 register, cop1 control register).
    int cop_register() const { return rd(); }
    uint16_t imm16() const { return static_cast<uint16_t>(word_ & 0xFFFF); }
    int32_t simm16() const { return static_cast<int16_t>(word_ & 0xFFFF); }
    uint32_t instr_index() const { return word_ & 0x03FFFFFF; }

    // PC-relative branches, conditional or not (b, beq ... bc1tl); j and jal are jumps, not branches.
    bool is_branch() const;
    bool is_branch_likely() const;
    // j, jal, jr and jalr.
    bool is_jump() const;
    // The instruction writes the return address register (jal, jalr, the linked branches).
    bool does_link() const;
    bool writes_rd() const;
    bool writes_rt() const;

    // For j and jal: the 26-bit index times 4 within the 256 MiB region of the delay slot; for branches:
    // address + 4 + offset * 4; 0 for everything else.
    uint32_t branch_target() const;

    std::string_view mnemonic() const;
    OperandList operands() const;
    // Assembly text, e.g. "addiu      $sp, $sp, -0x18". A non-empty `target_text` replaces the branch or
    // jump target (used to show a label).
    std::string disassemble(std::string_view target_text = {}) const;

private:
    uint32_t word_ = 0;
    uint32_t vram_ = 0;
    InstrId id_ = InstrId::invalid;
};

// The mnemonic of an id ("INVALID" for invalid and out-of-range values).
std::string_view instr_id_mnemonic(InstrId id);

} // namespace N64Vexil
