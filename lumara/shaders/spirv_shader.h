// One SPIR-V module parsed once into an instruction graph with an evaluation order, so that the
// specialisation optimiser can rewrite it for many shader descriptions without parsing again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lumara {

class SpirvShader {
public:
    struct Instruction {
        uint32_t wordIndex;
        uint32_t firstNode; // head of the successor list, 0xFFFFFFFF when empty
    };
    struct Specialization {
        uint32_t constantInstruction;
        uint32_t decorationInstruction;
    };
    struct ListNode {
        uint32_t instruction;
        uint32_t nextNode; // 0xFFFFFFFF ends a list
    };

    // Largest SpecId a module may declare: the table of specialisations is indexed by it.
    static constexpr uint32_t maxSpecId = 0xFFFF;
    // Largest bound accepted, the universal limit on result IDs of SPIR-V for Vulkan.
    static constexpr uint32_t maxBound = 0x3FFFFF;

    const uint32_t* words = nullptr; // the caller's; they must outlive the object
    size_t wordCount = 0;
    std::vector<Instruction> instructions;
    std::vector<uint32_t> inDegrees;
    std::vector<uint32_t> outDegrees;
    std::vector<uint32_t> instructionOrder;
    std::vector<uint32_t> results;
    std::vector<Specialization> specializations;
    std::vector<uint32_t> decorations;
    std::vector<uint32_t> phis;
    std::vector<ListNode> listNodes;
    uint32_t defaultSwitchOpConstantInt = 0xFFFFFFFF;

    // An empty module.
    SpirvShader() = default;
    // Parses at once; `empty()` tells whether that failed.
    SpirvShader(const uint32_t* moduleWords, size_t byteSize);

    // Parses a module: false at the first failure, after one line on standard error. A failed
    // parse leaves the object unusable until the next parse.
    bool parse(const uint32_t* moduleWords, size_t byteSize);
    // Forgets the module and empties every table.
    void clear();
    // No successfully parsed module.
    bool empty() const { return !parsed_; }

private:
    bool parseWords(const uint32_t* moduleWords, size_t byteSize);
    bool process();
    bool sort();
    void addEdge(uint32_t fromInstruction, uint32_t toInstruction);

    bool parsed_ = false;
    std::vector<uint32_t> sortScratch_[3]; // kept between parses of one slot
};

} // namespace Lumara
