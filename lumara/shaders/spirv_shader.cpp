/*
 * Turns a SPIR-V word stream into a dependency graph over its instructions, then into an order in
 * which each instruction comes after those it depends on. parse runs three stages and stops at the
 * first that fails: parseWords cuts the words into instructions and records where result IDs are
 * defined, process adds the edges, and sort derives the order. The stages hand data on through the
 * member tables, so their sequence is fixed. Instructions are referred to by their index in the
 * module; IDs are translated through results, where spirvNone means undefined.
 */
#include "lumara/shaders/spirv_shader.h"

#include "lumara/shaders/spirv_grammar.h"

#include <algorithm>
#include <cstdio>

namespace Lumara {

using spv::Op;

SpirvShader::SpirvShader(const uint32_t* moduleWords, size_t byteSize) {
    parse(moduleWords, byteSize);
}

// Clearing first makes the object reusable for another module. The && chain matters: process must
// not run on tables that parseWords left half filled, nor sort on an incomplete graph.
bool SpirvShader::parse(const uint32_t* moduleWords, size_t byteSize) {
    clear();
    parsed_ = parseWords(moduleWords, byteSize) && process() && sort();
    return parsed_;
}

void SpirvShader::clear() {
    words = nullptr;
    wordCount = 0;
    instructions.clear();
    inDegrees.clear();
    outDegrees.clear();
    instructionOrder.clear();
    results.clear();
    specializations.clear();
    decorations.clear();
    phis.clear();
    listNodes.clear();
    defaultSwitchOpConstantInt = spirvNone;
    parsed_ = false;
}

bool SpirvShader::parseWords(const uint32_t* moduleWords, size_t byteSize) {
    words = moduleWords;
    wordCount = byteSize / 4;
    // Tested before any word is read, so the header words used below exist. Empty input ends here
    // too.
    if (byteSize < spirvHeaderWords * 4) {
        std::fprintf(stderr, "Not enough words in SPIR-V.\n");
        return false;
    }
    if (words[0] != spirvMagicNumber) {
        std::fprintf(stderr, "Invalid SPIR-V Magic Number on header.\n");
        return false;
    }
    if (words[1] > spirvMaxVersion) {
        std::fprintf(stderr,
                     "SPIR-V Version is too new for the library. Max version for the library is 0x%X.\n",
                     spirvMaxVersion);
        return false;
    }
    const uint32_t bound = words[3];
    // The bound sizes the results table at four bytes per ID, so this limit keeps that allocation
    // to about 16 MB whatever the header claims.
    if (bound > maxBound) {
        std::fprintf(stderr, "SPIR-V Parsing error. Invalid bound %u.\n", bound);
        return false;
    }
    // Every edge comes from a word of the module, so the node pool never outgrows the word count.
    instructions.reserve(std::min<size_t>(bound, wordCount));
    listNodes.reserve(wordCount);
    results.assign(bound, spirvNone);

    for (size_t w = spirvHeaderWords; w < wordCount;) {
        const uint32_t opcode = spirvOpcode(words[w]);
        const uint32_t count = spirvWordCount(words[w]);
        bool hasResult = false;
        bool hasResultType = false;
        spirvHasResultAndType(opcode, hasResult, hasResultType);
        // With a result type, word 1 is the type and word 2 the result, as in OpConstant; without
        // one the result is word 1, as in OpTypeInt.
        const uint32_t resultWord = hasResultType ? 2 : 1;
        // A count of 0 would never advance, and one past the end or too short for the result
        // would read words that are not the instruction's.
        if (count == 0 || count > wordCount - w || (hasResult && resultWord >= count)) {
            std::fprintf(stderr, "SPIR-V Parsing error. Invalid word count %u at word %zu.\n", count, w);
            return false;
        }
        const auto index = uint32_t(instructions.size());
        if (hasResult) {
            const uint32_t id = words[w + resultWord];
            if (id >= bound) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Result ID: %u.\n", id);
                return false;
            }
            // This pass records definitions only. Uses wait for process, because branches, phis
            // and decorations may name an ID that is defined further on.
            results[id] = index;
        }
        if (opcode == spirvCode(Op::OpDecorate) || opcode == spirvCode(Op::OpMemberDecorate))
            decorations.push_back(index);
        if (opcode == spirvCode(Op::OpPhi)) phis.push_back(index);
        instructions.push_back({uint32_t(w), spirvNone});
        w += count;
    }
    return true;
}

// Degrees are counted as the edges are added, which spares the sort a walk over every list.
inline void SpirvShader::addEdge(uint32_t fromInstruction, uint32_t toInstruction) {
    // New nodes go to the head, so a list runs from the newest edge to the oldest. Links are pool
    // indices and stay valid when listNodes grows. An instruction using the same ID twice gets two
    // edges and an in-degree of 2; sort takes off both, so the counts agree.
    listNodes.push_back({toInstruction, instructions[fromInstruction].firstNode});
    instructions[fromInstruction].firstNode = uint32_t(listNodes.size() - 1);
    ++outDegrees[fromInstruction];
    ++inDegrees[toInstruction];
}

bool SpirvShader::process() {
    // The instruction defining `id`, or spirvNone after printing why there is none.
    const auto operand = [&](uint32_t id, const char* kind) {
        if (id >= results.size()) {
            std::fprintf(stderr, "SPIR-V Parsing error. Invalid %s ID: %u.\n", kind, id);
            return spirvNone;
        }
        if (results[id] == spirvNone)
            std::fprintf(stderr, "SPIR-V Parsing error. Result %u is not valid.\n", id);
        return results[id];
    };
    // Both tables need an entry for each instruction before the first addEdge, which indexes them
    // without a check.
    inDegrees.assign(instructions.size(), 0);
    outDegrees.assign(instructions.size(), 0);
    bool hasSwitch = false;
    for (uint32_t i = 0; i < instructions.size(); ++i) {
        const uint32_t* instruction = words + instructions[i].wordIndex;
        const uint32_t opcode = spirvOpcode(instruction[0]);
        const uint32_t count = spirvWordCount(instruction[0]);
        const SpirvOpcodeInfo& info = spirvOpcodeInfo(opcode);
        if (!info.accepted) {
            std::fprintf(stderr, "%s is not supported yet.\n", spirvOpcodeName(opcode));
            return false;
        }
        if (info.hasResultType) {
            const uint32_t type = operand(instruction[1], "Type");
            if (type == spirvNone) return false;
            addEdge(type, i);
            // Keeps the result ID, not the instruction index, of the first integer constant in the
            // module.
            if (opcode == spirvCode(Op::OpConstant) && defaultSwitchOpConstantInt == spirvNone &&
                spirvOpcode(words[instructions[type].wordIndex]) == spirvCode(Op::OpTypeInt))
                defaultSwitchOpConstantInt = instruction[2];
        }
        const bool idsValid = forEachSpirvOperand(info.ids, instruction, count, [&](uint32_t w) {
            const uint32_t from = operand(instruction[w], "Operand");
            if (from == spirvNone) return false;
            addEdge(from, i);
            return true;
        });
        if (!idsValid) return false;
        // The direction flips here: the instruction naming a label is the source, so the label is
        // ordered after the branches that lead to it.
        const bool labelsValid = forEachSpirvOperand(info.labels, instruction, count, [&](uint32_t w) {
            const uint32_t id = instruction[w];
            if (id >= results.size() || results[id] == spirvNone) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Operand ID: %u.\n", id);
                return false;
            }
            addEdge(i, results[id]);
            return true;
        });
        if (!labelsValid) return false;
        // The count is tested before word 2 is read and again before word 3; a short decoration
        // would otherwise be read into the next instruction.
        if (opcode == spirvCode(Op::OpDecorate) && count >= 3 &&
            instruction[2] == uint32_t(spv::Decoration::SpecId)) {
            const uint32_t target = instruction[1];
            if (target >= results.size() || results[target] == spirvNone) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Operand ID: %u.\n", target);
                return false;
            }
            if (count < 4) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid word count %u at word %u.\n", count,
                             instructions[i].wordIndex);
                return false;
            }
            const uint32_t specId = instruction[3];
            if (specId > maxSpecId) {
                std::fprintf(stderr, "SPIR-V Parsing error. SpecId %u is too large.\n", specId);
                return false;
            }
            // The table grows only when needed: SpecId 5 in an empty table makes six entries, with
            // 0 to 4 left as spirvNone pairs meaning undeclared. A second decoration with the same
            // SpecId replaces the first.
            if (specializations.size() <= specId) specializations.resize(specId + 1, {spirvNone, spirvNone});
            specializations[specId] = {results[target], i};
        }
        if (opcode == spirvCode(Op::OpSwitch)) hasSwitch = true;
        if (opcode == spirvCode(Op::OpPhi)) {
            // Value and parent pairs start at word 3, so parents sit at every second word from 4.
            // A phi with two incoming blocks has 7 words and its parents at 4 and 6. Each parent
            // label must precede the phi.
            for (uint32_t w = 4; w < count; w += 2) {
                const uint32_t parent = instruction[w];
                if (parent >= results.size() || results[parent] == spirvNone) {
                    std::fprintf(stderr, "SPIR-V Parsing error. Invalid Parent ID: %u.\n", parent);
                    return false;
                }
                addEdge(results[parent], i);
            }
        }
    }
    // Only a module with a switch needs the constant, so its absence is no error elsewhere.
    if (hasSwitch && defaultSwitchOpConstantInt == spirvNone) {
        std::fprintf(stderr,
                     "Unable to find an OpConstantInt to use as replacement for switches. Adding this "
                     "instruction automatically is not supported yet.\n");
        return false;
    }
    return true;
}

bool SpirvShader::sort() {
    const auto count = uint32_t(instructions.size());
    // Kahn's order, sources taken last-pushed first; each instruction's level is the length of the
    // longest edge path reaching it. The order itself doubles as the stack of ready instructions.
    std::vector<uint32_t>& remaining = sortScratch_[0];
    std::vector<uint32_t>& levels = sortScratch_[1];
    std::vector<uint32_t>& ready = sortScratch_[2];
    // The sort counts down a copy, so inDegrees still holds the full counts after parsing.
    remaining = inDegrees;
    levels.assign(count, 0);
    ready.clear();
    for (uint32_t i = 0; i < count; ++i) {
        if (remaining[i] == 0) ready.push_back(i);
    }
    uint32_t sorted = 0;
    uint32_t maxLevel = 0;
    while (!ready.empty()) {
        const uint32_t from = ready.back();
        ready.pop_back();
        ++sorted;
        const uint32_t next = levels[from] + 1;
        for (uint32_t node = instructions[from].firstNode; node != spirvNone;
             node = listNodes[node].nextNode) {
            const uint32_t to = listNodes[node].instruction;
            // Keeps the longest path: with edges A to B, B to C and A to C, the direct edge offers
            // C level 1 and the path through B offers 2, so C ends at 2 whichever comes first.
            if (levels[to] < next) levels[to] = next;
            // Once the last incoming edge is gone the level can no longer rise, so this is the
            // point where maxLevel may take it.
            if (--remaining[to] == 0) {
                ready.push_back(to);
                maxLevel = std::max(maxLevel, levels[to]);
            }
        }
    }
    // Instructions on a cycle, and those reachable from it, never get down to an in-degree of 0
    // and so are not counted.
    if (sorted < count) {
        std::fprintf(stderr,
                     "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph "
                     "(possibly from loop operations).\n");
        return false;
    }

    // By level, ties by instruction index: a counting sort keeps the index order within a level.
    std::vector<uint32_t>& starts = sortScratch_[0];
    starts.assign(size_t(maxLevel) + 2, 0);
    // Counting one place up makes the running sum give each level's first slot. Levels 0, 1, 1, 2
    // count to 0, 1, 2, 1 and sum to 0, 1, 3, 4, so level 1 starts at slot 1 and level 2 at slot
    // 3.
    for (uint32_t level : levels) ++starts[level + 1];
    for (size_t l = 1; l < starts.size(); ++l) starts[l] += starts[l - 1];
    instructionOrder.resize(count);
    for (uint32_t i = 0; i < count; ++i) instructionOrder[starts[levels[i]]++] = i;
    return true;
}

} // namespace Lumara
