/*
 * Writes a parsed SPIR-V module out again with its specialisation constants fixed. It works on a
 * copy of the words: given values are patched in, 32-bit integer and boolean results that follow
 * from them are folded in the parser's order, decided branches are cut, and blocks and results
 * that lose their last edge or use are dropped. Removed words are overwritten with a marker, not
 * erased, so the parser's instruction indexes and word offsets stay valid until the final pass
 * closes the gaps. The parsed shader is only read; the changing counts live in per-thread tables.
 */
#include "lumara/shaders/spirv_optimizer.h"

#include "lumara/shaders/spirv_grammar.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace Lumara {

namespace {

using spv::Op;
using Resolution = SpirvOptimizer::Resolution;

constexpr uint32_t firstWord(uint32_t wordCount, Op op) {
    return (wordCount << 16) | spirvCode(op);
}

// The tables one thread reuses from run to run.
struct WorkingTables {
    std::vector<uint32_t> words; // the module being rewritten
    // Label edges still leading into a block, indexed by the instruction that is its OpLabel.
    std::vector<uint32_t> inDegrees;
    // Uses left of a result, indexed by its defining instruction, whereas `resolutions` is indexed
    // by ID.
    std::vector<uint32_t> outDegrees;
    std::vector<Resolution> resolutions;
    // This stack and the two lists below are drained by the code that fills them, so the next run
    // finds them empty without clearing them.
    std::vector<uint32_t> labelStack;
    std::vector<uint32_t> releaseList;
    std::vector<uint32_t> phiReleaseList;
};

// One set per thread keeps the vectors' capacity between runs and lets threads work at the same
// time.
thread_local WorkingTables workingTables;

constexpr Resolution constant(uint32_t value) {
    return {Resolution::Constant, value};
}
constexpr Resolution variable() {
    return {Resolution::Variable, 0};
}
constexpr Resolution truth(bool value) {
    return constant(value ? 1 : 0);
}

// The arithmetic of one result over operand values that are all known constants. Division by zero
// and the most negative value divided by -1 have no defined result and stay variable.
Resolution fold(uint32_t opcode, uint32_t first, uint32_t second) {
    // The signed copies serve the signed opcodes. Addition, subtraction and multiplication stay
    // unsigned, where overflow wraps as SPIR-V defines it.
    const auto sfirst = int32_t(first);
    const auto ssecond = int32_t(second);
    switch (Op(opcode)) {
    case Op::OpIAdd:
        return constant(first + second);
    case Op::OpISub:
        return constant(first - second);
    case Op::OpIMul:
        return constant(first * second);
    case Op::OpUDiv:
        return second == 0 ? variable() : constant(first / second);
    case Op::OpSDiv:
        if (ssecond == 0 || (sfirst == std::numeric_limits<int32_t>::min() && ssecond == -1))
            return variable();
        return constant(uint32_t(sfirst / ssecond));
    case Op::OpLogicalEqual:
        return truth((first != 0) == (second != 0));
    case Op::OpLogicalNotEqual:
        return truth((first != 0) != (second != 0));
    case Op::OpLogicalOr:
        return truth(first != 0 || second != 0);
    case Op::OpLogicalAnd:
        return truth(first != 0 && second != 0);
    case Op::OpLogicalNot:
        return truth(first == 0);
    case Op::OpIEqual:
        return truth(first == second);
    case Op::OpINotEqual:
        return truth(first != second);
    case Op::OpUGreaterThan:
        return truth(first > second);
    case Op::OpSGreaterThan:
        return truth(sfirst > ssecond);
    case Op::OpUGreaterThanEqual:
        return truth(first >= second);
    case Op::OpSGreaterThanEqual:
        return truth(sfirst >= ssecond);
    case Op::OpULessThan:
        return truth(first < second);
    case Op::OpSLessThan:
        return truth(sfirst < ssecond);
    case Op::OpULessThanEqual:
        return truth(first <= second);
    case Op::OpSLessThanEqual:
        return truth(sfirst <= ssecond);
    case Op::OpShiftRightLogical:
        // C++ leaves a shift of 32 or more undefined and SPIR-V gives it no defined result, so
        // only the low five bits count: 33 shifts by 1.
        return constant(first >> (second & 31));
    case Op::OpShiftRightArithmetic:
        return constant(uint32_t(sfirst >> (second & 31)));
    case Op::OpShiftLeftLogical:
        return constant(first << (second & 31));
    case Op::OpBitwiseOr:
        return constant(first | second);
    case Op::OpBitwiseXor:
        return constant(first ^ second);
    case Op::OpBitwiseAnd:
        return constant(first & second);
    case Op::OpNot:
        return constant(~first);
    case Op::OpBitcast:
        return constant(first);
    default:
        return variable();
    }
}

// One specialisation of one shader. It borrows the shader and the tables, which have to outlive
// it. Instructions are named by index and results by ID; `definition` leads from an ID to its
// instruction.
class Specialisation {
public:
    Specialisation(const SpirvShader& shader, WorkingTables& tables, bool optimize)
        : shader_(shader), tables_(tables), optimize_(optimize) {}

    bool run(const SpirvSpecConstant* specConstants, uint32_t count, std::vector<uint8_t>& output) {
        tables_.resolutions.assign(shader_.results.size(), Resolution{});
        tables_.inDegrees = shader_.inDegrees;
        tables_.outDegrees = shader_.outDegrees;
        tables_.words.assign(shader_.words, shader_.words + shader_.wordCount);
        // The order matters. Patching comes first, because folding reads the new values;
        // decorations are checked once folding has removed their targets; phis go last, because a
        // branch cut late can end an edge into a phi already visited. Without `optimize` only the
        // values are patched and the phis checked.
        const bool done = patchSpecializations(specConstants, count) && (!optimize_ || resolveOperations()) &&
                          (!optimize_ || removeDeadDecorations()) && resolvePhis();
        // A failed run still fills the output with the uncompacted words as they stood at the
        // failure, markers included, so a caller has to go by the return value.
        if (!done) {
            output.resize(tables_.words.size() * 4);
            std::memcpy(output.data(), tables_.words.data(), output.size());
            return false;
        }
        compact(output);
        return true;
    }

private:
    uint32_t* at(uint32_t instruction) {
        return tables_.words.data() + shader_.instructions[instruction].wordIndex;
    }
    const uint32_t* original(uint32_t instruction) const {
        return shader_.words + shader_.instructions[instruction].wordIndex;
    }
    bool removed(uint32_t instruction) { return at(instruction)[0] == spirvRemovedWord; }
    uint32_t definition(uint32_t id) const {
        return id < shader_.results.size() ? shader_.results[id] : spirvNone;
    }

    // The test for the marker is needed: read as a first word it gives a length of 0xFFFF, and the
    // fill would run far beyond the instruction.
    void removeInstruction(uint32_t instruction) {
        uint32_t* words = at(instruction);
        if (words[0] == spirvRemovedWord) return;
        std::fill(words, words + spirvWordCount(words[0]), spirvRemovedWord);
    }

    // Overwrites words [from, end) of the module with one instruction and fills the rest.
    void rewrite(uint32_t* from, uint32_t* end, std::initializer_list<uint32_t> instruction) {
        uint32_t* w = std::copy(instruction.begin(), instruction.end(), from);
        std::fill(w, end, spirvRemovedWord);
    }

    // Values for IDs the shader does not have are ignored; other mismatches stop the run. A
    // constant given no value stays an OpSpecConstant, which folding treats as variable.
    bool patchSpecializations(const SpirvSpecConstant* specConstants, uint32_t count) {
        for (uint32_t k = 0; k < count; ++k) {
            const SpirvSpecConstant& given = specConstants[k];
            if (given.specId >= shader_.specializations.size()) continue;
            const SpirvShader::Specialization& slot = shader_.specializations[given.specId];
            if (slot.constantInstruction == spirvNone) continue;
            uint32_t* words = at(slot.constantInstruction);
            const uint32_t opcode = spirvOpcode(words[0]);
            const uint32_t wordCount = spirvWordCount(words[0]);
            // A constant given twice fails here as well, because the first pass has already made
            // it an OpConstant.
            if (opcode != spirvCode(Op::OpSpecConstant)) {
                std::fprintf(stderr, "Optimization error. Can't patch opCode %u.\n", opcode);
                return false;
            }
            if (wordCount < 4) {
                std::fprintf(stderr,
                             "Optimization error. Specialization constant has less words than expected.\n");
                return false;
            }
            // Three words hold the opcode, type and result ID, and the rest is the value: a 32-bit
            // constant of 4 words takes one value word, a 64-bit one of 5 words takes two.
            if (given.values.size() != wordCount - 3) {
                std::fprintf(
                    stderr,
                    "Optimization error. Value count for specialization constant %u differs from the "
                    "expected size.\n",
                    given.specId);
                return false;
            }
            // Length, type and result ID stay the same, so users of the constant need no change.
            // Its SpecId decoration goes, since that belongs only on specialisation constants.
            words[0] = firstWord(wordCount, Op::OpConstant);
            std::copy(given.values.begin(), given.values.end(), words + 3);
            removeInstruction(slot.decorationInstruction);
        }
        return true;
    }

    // Relies on an order in which operands are resolved before their users. Branches are decided
    // on the way, so code they cut off is skipped when the walk reaches it.
    bool resolveOperations() {
        for (uint32_t instruction : shader_.instructionOrder) {
            if (removed(instruction)) continue;
            const uint32_t opcode = spirvOpcode(at(instruction)[0]);
            const SpirvOpcodeInfo& info = spirvOpcodeInfo(opcode);
            if (!info.hasResult) {
                if (opcode == spirvCode(Op::OpBranchConditional) || opcode == spirvCode(Op::OpSwitch))
                    resolveBranch(instruction);
                continue;
            }
            // Dead parents are dropped before the phi is judged: one left with a single pair can
            // take that pair's value.
            if (opcode == spirvCode(Op::OpPhi) && !resolvePhi(instruction)) return false;
            const uint32_t* words = at(instruction);
            bool isVariable = false;
            uint32_t unsolved = spirvNone;
            // One variable operand makes the result variable, even for OpSelect with a known
            // condition. An operand not yet resolved is an error except in a phi, where a loop's
            // back edge can bring in a value defined later.
            forEachSpirvOperand(info.ids, words, spirvWordCount(words[0]), [&](uint32_t w) {
                const Resolution& operand = tables_.resolutions[words[w]];
                if (operand.kind == Resolution::Variable) {
                    isVariable = true;
                    return false;
                }
                if (operand.kind == Resolution::Unknown && opcode != spirvCode(Op::OpPhi)) {
                    unsolved = words[w];
                    return false;
                }
                return true;
            });
            if (unsolved != spirvNone) {
                std::fprintf(stderr, "Error in resolution of the operations. Operand %u was not solved.\n",
                             unsolved);
                return false;
            }
            const uint32_t result = words[info.hasResultType ? 2 : 1];
            tables_.resolutions[result] = isVariable ? variable() : evaluateResult(instruction);
        }
        return true;
    }

    // Called when no operand is variable. What is not listed, such as loads, floating-point
    // arithmetic, composites and type declarations, comes out variable, which leaves the
    // instruction and its users unfolded.
    Resolution evaluateResult(uint32_t instruction) {
        const uint32_t* words = at(instruction);
        const uint32_t opcode = spirvOpcode(words[0]);
        const uint32_t wordCount = spirvWordCount(words[0]);
        const auto operand = [&](uint32_t w) { return tables_.resolutions[words[w]]; };
        switch (Op(opcode)) {
        case Op::OpConstantTrue:
            return constant(1);
        case Op::OpConstantFalse:
            return constant(0);
        case Op::OpConstant: {
            const uint32_t type = definition(words[1]);
            const uint32_t* typeWords = original(type);
            // A resolution holds one 32-bit value, so only 32-bit integers are taken; word 2 of
            // OpTypeInt is the width. Floats and other widths stay variable.
            const bool int32 = spirvOpcode(typeWords[0]) == spirvCode(Op::OpTypeInt) &&
                               spirvWordCount(typeWords[0]) >= 3 && typeWords[2] == 32;
            return int32 && wordCount >= 4 ? constant(words[3]) : variable();
        }
        case Op::OpPhi:
            // Five words mean one (value, parent) pair. With more pairs the result counts as
            // variable, even if the values are constants.
            return wordCount == 5 ? operand(3) : variable();
        case Op::OpSelect:
            if (wordCount < 6) return variable();
            return operand(3).value != 0 ? operand(4) : operand(5);
        case Op::OpBitcast:
        case Op::OpLogicalNot:
        case Op::OpNot:
            return wordCount >= 4 ? fold(opcode, operand(3).value, 0) : variable();
        case Op::OpIAdd:
        case Op::OpISub:
        case Op::OpIMul:
        case Op::OpUDiv:
        case Op::OpSDiv:
        case Op::OpLogicalEqual:
        case Op::OpLogicalNotEqual:
        case Op::OpLogicalOr:
        case Op::OpLogicalAnd:
        case Op::OpIEqual:
        case Op::OpINotEqual:
        case Op::OpUGreaterThan:
        case Op::OpSGreaterThan:
        case Op::OpUGreaterThanEqual:
        case Op::OpSGreaterThanEqual:
        case Op::OpULessThan:
        case Op::OpSLessThan:
        case Op::OpULessThanEqual:
        case Op::OpSLessThanEqual:
        case Op::OpShiftRightLogical:
        case Op::OpShiftRightArithmetic:
        case Op::OpShiftLeftLogical:
        case Op::OpBitwiseOr:
        case Op::OpBitwiseXor:
        case Op::OpBitwiseAnd:
            return wordCount >= 5 ? fold(opcode, operand(3).value, operand(4).value) : variable();
        default:
            return variable();
        }
    }

    // An OpSelectionMerge directly before the branch at `instruction`, or spirvNone.
    uint32_t selectionMergeBefore(uint32_t instruction) {
        if (instruction == 0) return spirvNone;
        const uint32_t merge = instruction - 1;
        const uint32_t* words = at(merge);
        // The merge and the branch are later overwritten as one span, so they must touch.
        const bool adjacent = shader_.instructions[merge].wordIndex + spirvWordCount(words[0]) ==
                              shader_.instructions[instruction].wordIndex;
        return spirvOpcode(words[0]) == spirvCode(Op::OpSelectionMerge) && spirvWordCount(words[0]) >= 2 &&
                       adjacent
                   ? merge
                   : spirvNone;
    }

    // Replaces a branch on a known constant by a jump to the target it takes. That target keeps
    // its edge, which the new branch inherits, while the targets not taken lose one.
    void resolveBranch(uint32_t instruction) {
        uint32_t* words = at(instruction);
        const uint32_t opcode = spirvOpcode(words[0]);
        const uint32_t wordCount = spirvWordCount(words[0]);
        // The parser takes instructions of any length; one too short to hold its targets is left as it is.
        const bool conditional = opcode == spirvCode(Op::OpBranchConditional);
        if (wordCount < (conditional ? 4u : 3u)) return;
        const uint32_t condition = words[1];
        const Resolution decided = tables_.resolutions[condition];
        if (decided.kind != Resolution::Constant) return;
        uint32_t* end = words + wordCount;
        if (conditional) {
            const uint32_t taken = decided.value != 0 ? words[2] : words[3];
            const uint32_t other = decided.value != 0 ? words[3] : words[2];
            removeLabelEdge(other);
            // Cutting the other edge can cascade back to this very block; writing a branch then
            // would revive part of a removed block.
            if (removed(instruction)) return;
            uint32_t* from = words;
            const uint32_t merge = selectionMergeBefore(instruction);
            if (merge != spirvNone) {
                // OpBranch needs no selection merge, so that goes too, along with the edge it
                // counted into the merge block.
                from = at(merge);
                removeLabelEdge(from[1]);
            }
            // A merge of 3 words and a branch of 4 make 7: OpBranch takes the first 2 and 5 become
            // markers. The jump now stands at the merge's index, and the old branch's index reads
            // as removed.
            rewrite(from, end, {firstWord(2, Op::OpBranch), taken});
        } else {
            uint32_t target = spirvNone;
            // Only 32-bit selectors can be constant here, so a case is one literal word and a
            // label. With cases 0 to A and 1 to B, the value 1 takes B while A and the default
            // lose an edge; the value 5 takes the default and both cases lose one.
            for (uint32_t w = 3; w + 1 < wordCount; w += 2) {
                if (words[w] == decided.value && target == spirvNone)
                    target = words[w + 1];
                else
                    removeLabelEdge(words[w + 1]);
            }
            if (target == spirvNone)
                target = words[2];
            else
                removeLabelEdge(words[2]);
            if (removed(instruction)) return;
            // What remains is a switch with just a default label, so the selection merge before it
            // can stay. The selector no longer affects the jump.
            const uint32_t selector = shader_.defaultSwitchOpConstantInt;
            rewrite(words, end, {firstWord(3, Op::OpSwitch), selector, target});
            // The new use is counted before the old condition is released, so the constant
            // survives when both are the same.
            keepSwitchSelector(selector);
        }
        tables_.releaseList.push_back(condition);
        releaseResults(tables_.releaseList);
    }

    // The rewritten switch uses the module's first integer constant, which may have been released
    // as unused earlier in this run: bring it back from the module before counting the new use.
    void keepSwitchSelector(uint32_t selector) {
        const uint32_t instruction = definition(selector);
        if (removed(instruction)) {
            // The operand table lists no IDs for OpConstant, so restoring its words is enough and
            // no other count has to go up.
            const uint32_t* source = original(instruction);
            std::copy(source, source + spirvWordCount(source[0]), at(instruction));
        }
        ++tables_.outDegrees[instruction];
    }

    static void appendOperands(const SpirvOperandLayout& layout, const uint32_t* words,
                               std::vector<uint32_t>& list) {
        forEachSpirvOperand(layout, words, spirvWordCount(words[0]), [&](uint32_t w) {
            list.push_back(words[w]);
            return true;
        });
    }

    // Takes one edge away from the block and follows the consequences with a stack instead of
    // recursion. A block at zero is erased up to its terminator; the labels it named, merge labels
    // included, lose an edge in turn, and the IDs it used are released at the end.
    void removeLabelEdge(uint32_t label) {
        std::vector<uint32_t>& stack = tables_.labelStack;
        stack.push_back(label);
        while (!stack.empty()) {
            const uint32_t block = definition(stack.back());
            stack.pop_back();
            if (block == spirvNone || removed(block)) continue;
            uint32_t& incoming = tables_.inDegrees[block];
            if (incoming > 0) --incoming;
            if (incoming > 0) continue;
            // Nothing branches here any more: the block and everything in it go.
            for (auto i = block; i < shader_.instructions.size(); ++i) {
                if (removed(i)) continue;
                const uint32_t* words = at(i);
                const uint32_t opcode = spirvOpcode(words[0]);
                const SpirvOpcodeInfo& info = spirvOpcodeInfo(opcode);
                // Labels and IDs are gathered before the removal, which overwrites them.
                appendOperands(info.labels, words, stack);
                appendOperands(info.ids, words, tables_.releaseList);
                removeInstruction(i);
                if (spirvIsTerminator(opcode)) break;
            }
        }
        releaseResults(tables_.releaseList);
    }

    // Takes one use away from each ID of `ids`; an instruction left without uses is removed and
    // its own operands lose a use in turn. Functions, their parameters and calls stay: removing
    // them would break the function's definition or drop the call's effects.
    void releaseResults(std::vector<uint32_t>& ids) {
        // If an OpIAdd was used only by a cut branch, its count falls from 1 to 0, it is removed
        // and both its operands are pushed. Results unused from the start are not searched for: an
        // ID has to be released to be examined.
        while (!ids.empty()) {
            const uint32_t instruction = definition(ids.back());
            ids.pop_back();
            if (instruction == spirvNone || removed(instruction)) continue;
            uint32_t& uses = tables_.outDegrees[instruction];
            if (uses > 0) --uses;
            if (uses > 0) continue;
            uint32_t* words = at(instruction);
            const uint32_t opcode = spirvOpcode(words[0]);
            if (opcode == spirvCode(Op::OpFunction) || opcode == spirvCode(Op::OpFunctionParameter) ||
                opcode == spirvCode(Op::OpFunctionCall))
                continue;
            appendOperands(spirvOpcodeInfo(opcode).ids, words, ids);
            removeInstruction(instruction);
        }
    }

    // Whether the block of `label` still ends in a branch to `target`.
    bool branchesTo(uint32_t label, uint32_t target) {
        const uint32_t block = definition(label);
        if (block == spirvNone || removed(block)) return false;
        // The first terminator still standing decides. Merge instructions before it name labels
        // too but pass no control, so they do not count.
        for (auto i = block + 1; i < shader_.instructions.size(); ++i) {
            if (removed(i)) continue;
            const uint32_t* words = at(i);
            const uint32_t opcode = spirvOpcode(words[0]);
            if (!spirvIsTerminator(opcode)) continue;
            bool found = false;
            forEachSpirvOperand(spirvOpcodeInfo(opcode).labels, words, spirvWordCount(words[0]),
                                [&](uint32_t w) {
                                    found = words[w] == target;
                                    return !found;
                                });
            return found;
        }
        return false;
    }

    // Drops the (value, parent) pairs of an OpPhi whose parent block is gone or no longer
    // branches to the OpPhi's block.
    bool resolvePhi(uint32_t instruction) {
        uint32_t block = instruction;
        while (block > 0 && spirvOpcode(at(block - 1)[0]) != spirvCode(Op::OpLabel)) --block;
        if (block == 0) {
            std::fprintf(stderr, "Unable to find a label before OpPhi.\n");
            return false;
        }
        const uint32_t blockLabel = at(block - 1)[1];
        uint32_t* words = at(instruction);
        const uint32_t wordCount = spirvWordCount(words[0]);
        uint32_t kept = 0;
        // Surviving pairs move forward in place, never past the pair being read. With (a, P), (b,
        // Q) and P gone, b and Q land in words 3 and 4, the length drops from 7 to 5, words 5 and
        // 6 become markers and a loses a use.
        for (uint32_t w = 3; w + 1 < wordCount; w += 2) {
            const uint32_t value = words[w];
            const uint32_t parent = words[w + 1];
            if (branchesTo(parent, blockLabel)) {
                words[3 + 2 * kept] = value;
                words[4 + 2 * kept] = parent;
                ++kept;
            } else {
                tables_.phiReleaseList.push_back(value);
            }
        }
        const uint32_t keptCount = 3 + 2 * kept;
        std::fill(words + keptCount, words + wordCount, spirvRemovedWord);
        words[0] = firstWord(keptCount, Op::OpPhi);
        releaseResults(tables_.phiReleaseList);
        return true;
    }

    // A decoration may not name an ID that is no longer defined, so it goes when its target was
    // removed.
    bool removeDeadDecorations() {
        for (uint32_t decoration : shader_.decorations) {
            if (removed(decoration)) continue;
            const uint32_t* words = at(decoration);
            if (spirvWordCount(words[0]) < 2) continue;
            const uint32_t target = definition(words[1]);
            if (target != spirvNone && removed(target)) removeInstruction(decoration);
        }
        return true;
    }

    // Checks the phis again, for those whose parents were cut after the walk had passed them.
    bool resolvePhis() {
        for (uint32_t phi : shader_.phis) {
            if (!removed(phi) && !resolvePhi(phi)) return false;
        }
        return true;
    }

    // The header is copied unchanged, ID bound included: dropped IDs leave gaps below it, which
    // SPIR-V allows. The output is sized for the whole module first, since it can only shrink, and
    // cut to length at the end.
    void compact(std::vector<uint8_t>& output) {
        output.resize(tables_.words.size() * 4);
        uint8_t* out = output.data();
        const auto put = [&](const uint32_t* words, uint32_t count) {
            std::memcpy(out, words, size_t(count) * 4);
            out += size_t(count) * 4;
        };
        put(tables_.words.data(), spirvHeaderWords);
        for (uint32_t i = 0; i < shader_.instructions.size(); ++i) {
            const uint32_t* words = at(i);
            if (words[0] == spirvRemovedWord) continue;
            const uint32_t opcode = spirvOpcode(words[0]);
            // For a shortened phi or branch this is the new length, so the markers behind it are
            // left out.
            const uint32_t wordCount = spirvWordCount(words[0]);
            if (wordCount == 0) continue;
            if (optimize_ && (opcode == spirvCode(Op::OpSource) || opcode == spirvCode(Op::OpName) ||
                              opcode == spirvCode(Op::OpMemberName)))
                continue;
            put(words, wordCount);
        }
        output.resize(size_t(out - output.data()));
    }

    const SpirvShader& shader_;
    WorkingTables& tables_;
    const bool optimize_;
};

} // namespace

// An unparsed shader is refused with the output untouched; otherwise the output is overwritten,
// even when the run fails.
bool SpirvOptimizer::run(const SpirvShader& shader, const SpirvSpecConstant* specConstants, uint32_t count,
                         std::vector<uint8_t>& output, bool optimize) {
    if (shader.empty()) {
        std::fprintf(stderr, "Optimization error. The shader was not parsed.\n");
        return false;
    }
    return Specialisation(shader, workingTables, optimize).run(specConstants, count, output);
}

} // namespace Lumara
