// The part of the SPIR-V instruction grammar that the specialisation optimiser and the build's
// lowering tool work with: which opcodes the optimiser accepts, where an instruction keeps its
// ID and label operands, whether it has a result and a result type, and the standard names.
#pragma once

#include <spirv/unified1/spirv.hpp11>

#include <array>
#include <cstdint>
#include <cstring>

namespace Lumara {

// An opcode's number, as an instruction's first word holds it in its low half.
constexpr uint32_t spirvCode(spv::Op op) {
    return uint32_t(op);
}

// Where an instruction's ID (or label) operands sit, in words from the instruction's start.
struct SpirvOperandLayout {
    static constexpr uint8_t all = 0xFF; // `count`: operands run to the end of the instruction
    static constexpr int8_t noLiteral = -1;
    uint8_t first = 0;
    uint8_t count = 0; // 0: the opcode has no such operands
    uint8_t stride = 1;
    int8_t literal = noLiteral; // position among the operands of one literal that is skipped
    bool literalString = false; // that literal is a nul-terminated string rather than one word
};

// Per-opcode facts, for opcodes up to `spirvTableOpcodes`; larger opcodes are never accepted.
struct SpirvOpcodeInfo {
    bool hasResult = false;
    bool hasResultType = false;
    bool accepted = false; // inside the optimiser's subset
    SpirvOperandLayout ids;
    SpirvOperandLayout labels;
};

inline constexpr uint32_t spirvTableOpcodes = 401;
inline constexpr uint32_t spirvMagicNumber = 0x07230203;
inline constexpr uint32_t spirvHeaderWords = 5;
inline constexpr uint32_t spirvMaxVersion = 0x10600;
// A removed instruction is overwritten with this word; its opcode half reads 0xFFFF.
inline constexpr uint32_t spirvRemovedWord = 0xFFFFFFFF;
inline constexpr uint32_t spirvNone = 0xFFFFFFFF;

namespace detail {
extern const std::array<SpirvOpcodeInfo, spirvTableOpcodes> spirvOpcodeTable;
extern const SpirvOpcodeInfo spirvOutsideTable;
} // namespace detail

inline const SpirvOpcodeInfo& spirvOpcodeInfo(uint32_t opcode) {
    return opcode < spirvTableOpcodes ? detail::spirvOpcodeTable[opcode] : detail::spirvOutsideTable;
}

// Result and result-type flags for any opcode, the table's or not.
void spirvHasResultAndType(uint32_t opcode, bool& hasResult, bool& hasResultType);

// The standard name of an opcode ("OpIAdd"), "Unknown" for a number without one.
const char* spirvOpcodeName(uint32_t opcode);

inline uint32_t spirvOpcode(uint32_t firstWord) {
    return firstWord & 0xFFFF;
}
inline uint32_t spirvWordCount(uint32_t firstWord) {
    return firstWord >> 16;
}
inline bool spirvIsTerminator(uint32_t opcode) {
    return opcode >= uint32_t(spv::Op::OpBranch) && opcode <= uint32_t(spv::Op::OpUnreachable);
}

// Calls `visit(offset)` for the word offset of each operand that `layout` describes inside the
// instruction at `instruction` (of `wordCount` words), never past its end. Stops and returns
// false when `visit` does.
template <typename Visit>
bool forEachSpirvOperand(const SpirvOperandLayout& layout, const uint32_t* instruction, uint32_t wordCount,
                         Visit&& visit) {
    if (layout.count == 0) return true;
    uint32_t w = layout.first;
    for (uint32_t position = 0; layout.count == SpirvOperandLayout::all || position < layout.count;
         ++position) {
        if (w >= wordCount) break;
        if (int32_t(position) == layout.literal) {
            if (layout.literalString) {
                // The string and its nul take (length + 4) / 4 words; one without a nul ends the
                // instruction.
                const size_t room = size_t(wordCount - w) * 4;
                const void* text = instruction + w;
                const void* nul = std::memchr(text, 0, room);
                const size_t length =
                    nul ? size_t(static_cast<const char*>(nul) - static_cast<const char*>(text)) : room;
                w += uint32_t((length + 4) / 4);
            } else {
                w += 1;
            }
            continue;
        }
        if (!visit(w)) return false;
        w += layout.stride;
    }
    return true;
}

} // namespace Lumara
