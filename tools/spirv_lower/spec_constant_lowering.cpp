/*
 * Rewrites a SPIR-V word stream so that results computed by module-level OpSpecConstantOp become
 * ordinary instructions inside the functions that use them. It first splits the stream into
 * instructions and function ranges and turns each operation into its plain form, then rejects uses
 * that no function could serve. Functions are lowered into separate buffers before any
 * module-level word is written, because that step chooses the new IDs which the header bound and
 * the repeated decorations depend on. The output is then joined as header, module-level
 * instructions and functions.
 */
#include "tools/spirv_lower/spec_constant_lowering.h"

#include "lumara/shaders/spirv_grammar.h"
#include "lumara/shaders/spirv_shader.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace zanth::spirv_lower {

namespace {

using Lumara::spirvOpcode;
using Lumara::spirvOpcodeInfo;
using Lumara::spirvOpcodeName;
using Lumara::spirvWordCount;
using spv::Op;

constexpr uint32_t code(Op op) {
    return uint32_t(op);
}

struct Instruction {
    size_t wordIndex;
    uint32_t opcode;
    uint32_t wordCount;
};

// One OpSpecConstantOp turned into the instruction it stands for (result ID still the old one).
struct Lowered {
    size_t order; // position among the module's OpSpecConstantOp instructions
    std::vector<uint32_t> words;
    std::vector<uint32_t> dependencies; // other lowered results among its operands
};

// Calls visit on the words that the opcode's operand description marks as IDs. It passes a
// reference into the vector, so a visitor may rewrite an ID in place, as rename does, or merely
// collect it. The vector must hold a whole instruction, since its first word selects the
// description.
template <typename Visit> void forEachId(std::vector<uint32_t>& words, Visit&& visit) {
    Lumara::forEachSpirvOperand(spirvOpcodeInfo(spirvOpcode(words[0])).ids, words.data(),
                                uint32_t(words.size()), [&](uint32_t w) {
                                    visit(words[w]);
                                    return true;
                                });
}

// Holds the state of one lowering: split() fills the instruction, function and result tables,
// lowerFunction() reads them and fills copies_, and emitModuleLevel() reads copies_. The tables
// are not cleared, so one object serves one run().
class Lowering {
public:
    Lowering(std::span<const uint32_t> module, std::string& error) : module_(module), error_(error) {}

    // Every failure returns before out is touched, so the caller's vector then keeps its old
    // contents. out must not own the words that module_ views, because it is assigned from that
    // span while the span is still being read.
    bool run(std::vector<uint32_t>& out) {
        if (!split()) return false;
        if (lowered_.empty()) {
            out.assign(module_.begin(), module_.end());
            return true;
        }
        if (!checkModuleLevelUses()) return false;
        // The header's fourth word is the bound, and every ID in use lies below it, so the bound
        // itself is the first free ID. The count runs on across functions: with a bound of 50 and
        // two functions that each need two results, the copies get 50, 51, 52 and 53 and the
        // header ends at 54.
        uint32_t bound = module_[3];
        std::vector<std::vector<uint32_t>> functions;
        for (const auto& [first, end] : functions_) {
            if (!lowerFunction(first, end, bound, functions.emplace_back())) return false;
        }
        out.assign(module_.begin(), module_.begin() + Lumara::spirvHeaderWords);
        out[3] = bound;
        for (size_t i = 0; i < functions_.front().first; ++i) emitModuleLevel(instructions_[i], out);
        for (const auto& function : functions) out.insert(out.end(), function.begin(), function.end());
        return true;
    }

private:
    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }

    std::vector<uint32_t> words(const Instruction& instruction) const {
        const auto first = module_.begin() + std::ptrdiff_t(instruction.wordIndex);
        return {first, first + instruction.wordCount};
    }

    // Reads the instructions, the functions' extents and the OpSpecConstantOp instructions.
    bool split() {
        if (module_.size() < Lumara::spirvHeaderWords || module_[0] != Lumara::spirvMagicNumber)
            return fail("not a SPIR-V module");
        for (size_t w = Lumara::spirvHeaderWords; w < module_.size();) {
            const uint32_t count = spirvWordCount(module_[w]);
            // A zero count would never advance w, and a count beyond the remaining words would
            // read past the module. Subtracting w from the size cannot wrap, as w is below the
            // size here.
            if (count == 0 || count > module_.size() - w)
                return fail("invalid word count " + std::to_string(count) + " at word " + std::to_string(w));
            instructions_.push_back({w, spirvOpcode(module_[w]), count});
            w += count;
        }
        size_t start = 0;
        for (size_t i = 0; i < instructions_.size(); ++i) {
            const Instruction& instruction = instructions_[i];
            if (instruction.opcode == code(Op::OpFunction)) start = i;
            if (instruction.opcode == code(Op::OpFunctionEnd)) functions_.emplace_back(start, i + 1);
            if (instruction.opcode == code(Op::OpSpecConstantOp) && !lowerOne(instruction)) return false;
        }
        // Without a function, an empty range at the end is added, so functions_.front().first
        // still marks where the module-level part ends and all the instructions count as
        // module-level.
        if (functions_.empty()) functions_.emplace_back(instructions_.size(), instructions_.size());
        for (auto& entry : lowered_) {
            Lowered& lowered = entry.second;
            forEachId(lowered.words, [&](uint32_t operand) {
                if (lowered_.count(operand)) lowered.dependencies.push_back(operand);
            });
        }
        return true;
    }

    bool lowerOne(const Instruction& instruction) {
        if (instruction.wordCount < 4)
            return fail("OpSpecConstantOp at word " + std::to_string(instruction.wordIndex) +
                        " has no operation");
        std::vector<uint32_t> spec = words(instruction);
        // The embedded opcode moves into the first word, which makes the instruction one word
        // shorter. An addition of six words, with opcode 128 in word 3, becomes five words
        // starting with 5 << 16 | 128, or 0x00050080, followed by the type, the result ID and the
        // two operands.
        std::vector<uint32_t> plain = {((instruction.wordCount - 1) << 16) | spec[3], spec[1], spec[2]};
        plain.insert(plain.end(), spec.begin() + 4, spec.end());
        lowered_[spec[2]] = {lowered_.size(), std::move(plain), {}};
        return true;
    }

    // Outside functions a lowered result may only be named or decorated, or feed another lowered
    // result: no block there can hold its instruction.
    bool checkModuleLevelUses() {
        for (size_t i = 0; i < functions_.front().first; ++i) {
            const Instruction& instruction = instructions_[i];
            if (instruction.opcode == code(Op::OpSpecConstantOp) ||
                instruction.opcode == code(Op::OpDecorate) ||
                instruction.opcode == code(Op::OpMemberDecorate))
                continue;
            std::vector<uint32_t> used = words(instruction);
            std::string user;
            forEachId(used, [&](uint32_t id) {
                if (lowered_.count(id) && user.empty()) user = std::to_string(id);
            });
            if (!user.empty())
                return fail("the OpSpecConstantOp result " + user + " is used by " +
                            spirvOpcodeName(instruction.opcode) +
                            " outside a function and cannot be lowered");
        }
        return true;
    }

    // Writes the function's instructions with the lowered results it needs placed in its first
    // block, each under a new ID.
    bool lowerFunction(size_t first, size_t end, uint32_t& bound, std::vector<uint32_t>& out) {
        std::set<uint32_t> needed;
        std::vector<uint32_t> pending;
        for (size_t i = first; i < end; ++i) {
            std::vector<uint32_t> used = words(instructions_[i]);
            forEachId(used, [&](uint32_t id) {
                if (lowered_.count(id)) pending.push_back(id);
            });
        }
        // Follows dependencies until nothing new turns up. If the function uses A, and A reads B,
        // then B joins the set although the function never names it. The insert result skips an ID
        // already taken, so a shared dependency is expanded once.
        while (!pending.empty()) {
            const uint32_t id = pending.back();
            pending.pop_back();
            if (!needed.insert(id).second) continue;
            const auto& dependencies = lowered_.at(id).dependencies;
            pending.insert(pending.end(), dependencies.begin(), dependencies.end());
        }
        // Module order keeps every copy after the copies it reads.
        std::vector<uint32_t> ordered(needed.begin(), needed.end());
        std::sort(ordered.begin(), ordered.end(),
                  [&](uint32_t a, uint32_t b) { return lowered_.at(a).order < lowered_.at(b).order; });
        std::map<uint32_t, uint32_t> renamed;
        for (uint32_t id : ordered) {
            if (bound >= Lumara::SpirvShader::maxBound)
                return fail("the lowered module needs more result IDs than SPIR-V allows");
            renamed[id] = bound++;
        }
        const auto rename = [&](std::vector<uint32_t>& instruction) {
            forEachId(instruction, [&](uint32_t& id) {
                if (const auto found = renamed.find(id); found != renamed.end()) id = found->second;
            });
        };

        bool placed = ordered.empty();
        for (size_t i = first; i < end; ++i) {
            std::vector<uint32_t> instruction = words(instructions_[i]);
            // The first label opens the function's entry block, which dominates its other blocks,
            // so copies placed here are visible in the whole function.
            if (!placed && instructions_[i].opcode == code(Op::OpLabel) && i + 1 < end) {
                placed = true;
                out.insert(out.end(), instruction.begin(), instruction.end());
                // SPIR-V wants a function's variables ahead of other instructions in the entry
                // block, so the copies go after them.
                while (i + 1 < end && isBlockPrologue(instructions_[i + 1].opcode)) {
                    ++i;
                    std::vector<uint32_t> variable = words(instructions_[i]);
                    out.insert(out.end(), variable.begin(), variable.end());
                }
                for (uint32_t id : ordered) {
                    std::vector<uint32_t> copy = lowered_.at(id).words;
                    rename(copy);
                    copy[2] = renamed.at(id);
                    out.insert(out.end(), copy.begin(), copy.end());
                }
                continue;
            }
            rename(instruction);
            out.insert(out.end(), instruction.begin(), instruction.end());
        }
        // Kept for emitModuleLevel, which runs after all functions and repeats a decoration once
        // per ID recorded here.
        for (uint32_t id : ordered) copies_[id].push_back(renamed.at(id));
        return true;
    }

    // Instructions that must stay at the start of a function's first block.
    static bool isBlockPrologue(uint32_t opcode) {
        return opcode == code(Op::OpVariable) || opcode == code(Op::OpLine) || opcode == code(Op::OpNoLine);
    }

    // Copies a module-level instruction; names of lowered results are dropped and their
    // decorations repeated for every copy.
    void emitModuleLevel(const Instruction& instruction, std::vector<uint32_t>& out) const {
        if (instruction.opcode == code(Op::OpSpecConstantOp)) return;
        std::vector<uint32_t> w = words(instruction);
        const bool naming =
            instruction.opcode == code(Op::OpName) || instruction.opcode == code(Op::OpMemberName);
        const bool decorating =
            instruction.opcode == code(Op::OpDecorate) || instruction.opcode == code(Op::OpMemberDecorate);
        if (!(naming || decorating) || w.size() < 2 || !lowered_.count(w[1])) {
            out.insert(out.end(), w.begin(), w.end());
            return;
        }
        // A result that no function needs has no copies; its decorations vanish with it, as
        // nothing would define the ID they point at.
        const auto copies = copies_.find(w[1]);
        if (naming || copies == copies_.end()) return;
        for (uint32_t copy : copies->second) {
            w[1] = copy;
            out.insert(out.end(), w.begin(), w.end());
        }
    }

    std::span<const uint32_t> module_;
    std::string& error_;
    std::vector<Instruction> instructions_;
    std::vector<std::pair<size_t, size_t>> functions_; // [first, end) instruction indices
    std::map<uint32_t, Lowered> lowered_;              // by result ID
    std::map<uint32_t, std::vector<uint32_t>> copies_; // lowered result ID -> the new IDs of its copies
};

} // namespace

bool lowerSpecConstantOps(std::span<const uint32_t> module, std::vector<uint32_t>& lowered,
                          std::string& error) {
    return Lowering(module, error).run(lowered);
}

} // namespace zanth::spirv_lower
