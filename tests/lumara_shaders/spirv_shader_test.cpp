// Parsing modules into the instruction graph: the header checks, the refusal of what the
// optimiser does not take, and the safe handling of malformed instruction streams.
#include "tests/lumara_shaders/spirv_tools.h"

#include <gtest/gtest.h>

namespace spirv_shader_test {

using namespace spirv_test;
using Lumara::SpirvShader;

// Checks how SpirvShader turns a module into an ordered instruction graph and how it refuses one.
// The parse helper runs the parser and captures its standard error, so failing cases can compare
// the exact line printed. The graph tests walk the parsed tables by index, while two parameterised
// suites cover damaged copies of a fixture and intact modules with unsupported content. A failed
// parse must leave the shader empty, even one that held a module before.
TEST(SpirvShader, IsEmptyUntilAParseSucceeds) {
    SpirvShader shader;
    EXPECT_TRUE(shader.empty());
    const std::vector<uint32_t> module = fixture("branch_select");
    std::string errors;
    ASSERT_TRUE(parse(shader, module, errors)) << errors;
    EXPECT_FALSE(shader.empty());
    EXPECT_EQ(shader.instructionOrder.size(), shader.instructions.size());

    // 16 bytes are less than the five-word header of 20 bytes. The shader still holds the module
    // parsed above, so this also shows that a failure clears it.
    EXPECT_FALSE(parse(shader, module, errors, 16));
    EXPECT_TRUE(shader.empty());
    EXPECT_TRUE(shader.instructions.empty());
}

TEST(SpirvShader, OrdersEveryInstructionAfterWhatItReads) {
    const std::vector<uint32_t> module = fixture("raster_pixel");
    const SpirvShader shader(module.data(), module.size() * 4);
    ASSERT_FALSE(shader.empty());
    std::vector<uint32_t> position(shader.instructions.size());
    // Inverts the order: instructionOrder lists instruction indices by rank, and position gives
    // the rank of an instruction index.
    for (uint32_t i = 0; i < shader.instructionOrder.size(); ++i) position[shader.instructionOrder[i]] = i;
    size_t edges = 0;
    for (uint32_t from = 0; from < shader.instructions.size(); ++from) {
        // Each instruction heads a linked list of the instructions that depend on it, stored in
        // the shared listNodes array; 0xFFFFFFFF ends a list.
        for (uint32_t node = shader.instructions[from].firstNode; node != 0xFFFFFFFF;
             node = shader.listNodes[node].nextNode) {
            EXPECT_LT(position[from], position[shader.listNodes[node].instruction]);
            ++edges;
        }
    }
    // A list node that the walk did not reach would leave the count short.
    EXPECT_EQ(edges, shader.listNodes.size());
    // The five description words are declared in SpecId order.
    ASSERT_EQ(shader.specializations.size(), 5u);
    // 0xFFFFFFFF marks a slot without a constant, so SpecIds 0 to 4 must all be declared.
    for (const auto& slot : shader.specializations) EXPECT_NE(slot.constantInstruction, 0xFFFFFFFFu);
}

TEST(SpirvShader, FindsTheSwitchReplacementConstant) {
    const std::vector<uint32_t> module = fixture("switch_select");
    const SpirvShader shader(module.data(), module.size() * 4);
    ASSERT_FALSE(shader.empty());
    // Follows three steps: defaultSwitchOpConstantInt is a result ID, results maps it to an
    // instruction index, and that instruction's wordIndex is its offset in the module's words.
    const uint32_t* constant =
        module.data() + shader.instructions[shader.results[shader.defaultSwitchOpConstantInt]].wordIndex;
    EXPECT_EQ(constant[0] & 0xFFFF, 43u);
    EXPECT_EQ(constant[3], 50u); // the first integer OpConstant of the module
}

struct Malformed {
    const char* name;
    // Edits the copy of the fixture in place. A plain function pointer is enough because the
    // lambdas in the table capture nothing.
    void (*corrupt)(std::vector<uint32_t>& words);
    size_t byteSize; // 0: the whole module
    // Compared as a prefix, so an entry can stop before the part that depends on the fixture, such
    // as a word position.
    const char* message;
};

// The first instruction after the header: OpCapability Shader (2 words).
constexpr size_t firstInstruction = 5;

// Each entry damages one thing. WordCountZero clears the length and keeps the opcode of the
// instruction at word 5. RunsPastTheEnd works because the module's last word is a whole
// instruction, OpFunctionEnd, which then claims 100 words. 0x400000 is the 4194304 in the bound
// message.
const Malformed malformedCases[] = {
    {"SixteenBytes", [](std::vector<uint32_t>&) {}, 16, "Not enough words in SPIR-V.\n"},
    {"WrongMagic", [](std::vector<uint32_t>& w) { w[0] = 0x03022307; }, 0,
     "Invalid SPIR-V Magic Number on header.\n"},
    {"Version10601", [](std::vector<uint32_t>& w) { w[1] = 0x10601; }, 0,
     "SPIR-V Version is too new for the library. Max version for the library is 0x10600.\n"},
    {"WordCountZero", [](std::vector<uint32_t>& w) { w[firstInstruction] &= 0xFFFF; }, 0,
     "SPIR-V Parsing error. Invalid word count 0 at word 5.\n"},
    {"RunsPastTheEnd", [](std::vector<uint32_t>& w) { w.back() = (100u << 16) | (w.back() & 0xFFFF); }, 0,
     "SPIR-V Parsing error. Invalid word count 100"},
    {"BoundAboveTheLimit", [](std::vector<uint32_t>& w) { w[3] = 0x400000; }, 0,
     "SPIR-V Parsing error. Invalid bound 4194304.\n"},
    {"ResultIdNotBelowTheBound", [](std::vector<uint32_t>& w) { w[3] = 3; }, 0,
     "SPIR-V Parsing error. Invalid Result ID:"},
};

void PrintTo(const Malformed& malformed, std::ostream* out) {
    *out << malformed.name;
}

class MalformedModule : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedModule, FailsWithItsLine) {
    std::vector<uint32_t> module = fixture("branch_select");
    GetParam().corrupt(module);
    SpirvShader shader;
    std::string errors;
    EXPECT_FALSE(
        parse(shader, module, errors, GetParam().byteSize ? GetParam().byteSize : module.size() * 4));
    // rfind with position 0 matches only at the start of the text, which makes this a prefix test.
    EXPECT_EQ(errors.rfind(GetParam().message, 0), 0u) << errors;
    // Exactly one line may be printed: parsing has to stop at the first error instead of reporting
    // those that follow from it.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(shader.empty());
}

INSTANTIATE_TEST_SUITE_P(SpirvShader, MalformedModule, testing::ValuesIn(malformedCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The upper edge of the version check: 0x10600 passes, while 0x10601 is refused in the table
// above.
TEST(SpirvShader, AcceptsVersion10600) {
    std::vector<uint32_t> module = fixture("branch_select");
    module[1] = 0x10600;
    SpirvShader shader;
    std::string errors;
    EXPECT_TRUE(parse(shader, module, errors)) << errors;
}

// A fixture that is refused for what it contains, with the whole error text; unlike Malformed, the
// comparison is exact.
struct Refused {
    const char* module;
    const char* message;
};

void PrintTo(const Refused& refused, std::ostream* out) {
    *out << refused.module;
}

class RefusedModule : public testing::TestWithParam<Refused> {};

TEST_P(RefusedModule, FailsWithItsLine) {
    SpirvShader shader;
    std::string errors;
    EXPECT_FALSE(parse(shader, fixture(GetParam().module), errors));
    EXPECT_EQ(errors, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    SpirvShader, RefusedModule,
    testing::Values(Refused{"boolean_spec_constant", "OpSpecConstantTrue is not supported yet.\n"},
                    Refused{"switch_without_int_constant",
                            "Unable to find an OpConstantInt to use as replacement for switches. Adding this "
                            "instruction automatically is not supported yet.\n"},
                    Refused{"loop_phi", "Sorting shader failed, possibly due to a cyclic dependency in the "
                                        "instruction graph (possibly from loop operations).\n"},
                    Refused{"raster_pixel.spv.glslang", "OpSpecConstantOp is not supported yet.\n"}),
    [](const auto& test) {
        std::string name = test.param.module;
        // gtest does not accept dots in test names, so raster_pixel.spv.glslang becomes
        // rasterpixelspvglslang.
        std::erase_if(name, [](char c) { return c == '_' || c == '.'; });
        return name;
    });

TEST(SpirvShader, RefusesInvalidIdsAndHugeSpecIds) {
    // The text is split here because SPIR-V places decorations after the execution modes and
    // before the types; each case inserts its OpDecorate between the two halves.
    const std::string head = R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main"
OpExecutionMode %main OriginUpperLeft
)";
    const std::string body = R"(%void = OpTypeVoid
%fn = OpTypeFunction %void
%uint = OpTypeInt 32 0
%c = OpSpecConstant %uint 1
%main = OpFunction %void None %fn
%entry = OpLabel
OpReturn
OpFunctionEnd
)";
    SpirvShader shader;
    std::string errors;
    EXPECT_FALSE(parse(shader, assemble(head + "OpDecorate %c SpecId 65536\n" + body), errors));
    EXPECT_EQ(errors, "SPIR-V Parsing error. SpecId 65536 is too large.\n");
    EXPECT_TRUE(parse(shader, assemble(head + "OpDecorate %c SpecId 65535\n" + body), errors)) << errors;
    // The table has a slot for each SpecId from 0 up to the largest one declared, so a single
    // constant with SpecId 65535 makes 65536 slots.
    EXPECT_EQ(shader.specializations.size(), 65536u);

    // An ID that nothing defines.
    const std::vector<uint32_t> module = assemble(head + "OpDecorate %ghost RelaxedPrecision\n" + body);
    // The assembler picks the number for %ghost, so it is read back from the module: 5 header
    // words, then 2, 3, 5 and 3 words for the four instructions of `head`, then word 1 of
    // OpDecorate, its target. The name "main" with its nul takes two of OpEntryPoint's five words.
    const uint32_t ghost = module[5 + 2 + 3 + 5 + 3 + 1];
    EXPECT_FALSE(parse(shader, module, errors));
    EXPECT_EQ(errors, "SPIR-V Parsing error. Result " + std::to_string(ghost) + " is not valid.\n");
}

} // namespace spirv_shader_test
