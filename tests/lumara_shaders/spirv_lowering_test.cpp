// The build step for specialisable modules: OpSpecConstantOp lowered into the functions that use
// it, the result checked by the optimiser's own parser, spirv-val as the outside judge.
#include "tests/lumara_shaders/spirv_tools.h"
#include "tools/spirv_lower/spec_constant_lowering.h"

#include <gtest/gtest.h>

namespace spirv_lowering_test {

using namespace spirv_test;

constexpr uint32_t opSpecConstantOp = 52;

TEST(SpirvLowering, TheGlslFixtureLosesEveryOpSpecConstantOp) {
    const std::vector<uint32_t> compiled = fixture("raster_pixel.spv.glslang");
    const std::vector<uint32_t> lowered = fixture("raster_pixel");
    // Shows that the unlowered module really contains the instruction; otherwise the zero count on
    // the next line would prove nothing.
    EXPECT_GT(countOpcode(compiled, opSpecConstantOp), 0u);
    EXPECT_EQ(countOpcode(lowered, opSpecConstantOp), 0u);
    expectValidModule(lowered);
    // Word 3 of a SPIR-V header is the ID bound, one above the highest ID in use. The copies made
    // in functions take new IDs, so the bound has to rise.
    EXPECT_GT(lowered[3], compiled[3]);

    std::vector<uint32_t> again;
    std::string error;
    ASSERT_TRUE(zanth::spirv_lower::lowerSpecConstantOps(compiled, again, error)) << error;
    // Lowering in this process must give the built fixture word for word. This needs the result to
    // be deterministic, and it fails if the fixture was built by a different lowering.
    EXPECT_EQ(again, lowered);
}

TEST(SpirvLowering, CompilesTheFlagTestOfAGlslProgram) {
    const std::filesystem::path source = scratch() / "flag.frag";
    // The stream is a temporary destroyed at the end of this statement, so the source is closed
    // and complete before the compiler reads it.
    std::ofstream(source, std::ios::trunc) << R"(#version 450
layout(constant_id = 4) const uint spec = 0u;
layout(location = 0) out vec4 color;
void main() {
    color = vec4(0.0);
    if ((spec & 0x20u) != 0u) color = vec4(1.0);
}
)";
    const std::filesystem::path compiled = scratch() / "flag.spv";
    const std::filesystem::path lowered = scratch() / "flag.lowered.spv";
    ToolRun run =
        runTool({ZANTH_GLSLANG, "-V", "--target-env", "vulkan1.1", "-o", compiled.string(), source.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    run = runTool({ZANTH_SPIRV_LOWER, compiled.string(), lowered.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    // The condition contributes both: one operation for the AND with 0x20 and one for the
    // comparison with zero.
    EXPECT_EQ(countOpcode(readWords(compiled), opSpecConstantOp), 2u);
    const std::vector<uint32_t> module = readWords(lowered);
    EXPECT_EQ(countOpcode(module, opSpecConstantOp), 0u);
    expectValidModule(module);
    const std::string text = disassemble(module);
    // The Op prefix matters. Inside an OpSpecConstantOp the disassembler prints the bare name
    // BitwiseAnd, so finding OpBitwiseAnd shows an ordinary instruction.
    EXPECT_NE(text.find("OpBitwiseAnd"), std::string::npos) << text;
    EXPECT_NE(text.find("OpINotEqual"), std::string::npos) << text;
}

// Two functions read one lowered expression and its operand expression; the expression is named
// and decorated.
const char* twoFunctions = R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main" %out
OpExecutionMode %main OriginUpperLeft
OpName %sum "sum"
OpDecorate %out Location 0
OpDecorate %spec SpecId 0
OpDecorate %sum RelaxedPrecision
%void = OpTypeVoid
%fn = OpTypeFunction %void
%uint = OpTypeInt 32 0
%bool = OpTypeBool
%ptr = OpTypePointer Output %uint
%ptr_f = OpTypePointer Function %uint
%out = OpVariable %ptr Output
%spec = OpSpecConstant %uint 1
%one = OpConstant %uint 1
%sum = OpSpecConstantOp %uint IAdd %spec %one
%big = OpSpecConstantOp %bool UGreaterThan %sum %one
%unused = OpSpecConstantOp %uint IMul %spec %spec
%helper = OpFunction %void None %fn
%hentry = OpLabel
OpSelectionMerge %hend None
OpBranchConditional %big %hwrite %hend
%hwrite = OpLabel
OpStore %out %one
OpBranch %hend
%hend = OpLabel
OpReturn
OpFunctionEnd
%main = OpFunction %void None %fn
%entry = OpLabel
%local = OpVariable %ptr_f Function
OpStore %local %sum
%call = OpFunctionCall %void %helper
OpStore %out %sum
OpReturn
OpFunctionEnd
)";

TEST(SpirvLowering, GivesEveryFunctionItsOwnCopies) {
    const std::vector<uint32_t> module = assemble(twoFunctions);
    std::vector<uint32_t> lowered;
    std::string error;
    ASSERT_TRUE(zanth::spirv_lower::lowerSpecConstantOps(module, lowered, error)) << error;
    expectValidModule(lowered);
    // helper needs sum and big, main needs sum: three copies under new IDs; the unused product goes.
    EXPECT_EQ(lowered[3], module[3] + 3);
    EXPECT_EQ(countOpcode(lowered, opSpecConstantOp), 0u);
    // One addition is in helper, where big needs it as an operand, and one in main, which stores
    // sum twice but shares a single copy.
    EXPECT_EQ(countOpcode(lowered, 128), 2u); // OpIAdd
    EXPECT_EQ(countOpcode(lowered, 172), 1u); // OpUGreaterThan
    EXPECT_EQ(countOpcode(lowered, 132), 0u); // OpIMul
    EXPECT_EQ(countOpcode(lowered, 5), 0u);   // the name of a result that no longer exists
    const std::string text = disassemble(lowered);
    size_t relaxed = 0;
    // Starting each search one character after the last match steps through every occurrence; npos
    // ends the loop.
    for (size_t at = text.find("RelaxedPrecision"); at != std::string::npos;
         at = text.find("RelaxedPrecision", at + 1))
        ++relaxed;
    // The decoration on sum has to follow it to both copies, one per function, and the original's
    // must go with it.
    EXPECT_EQ(relaxed, 2u) << text;

    // The lowered module specialises like any other.
    Lumara::SpirvShader shader;
    std::string errors;
    ASSERT_TRUE(parse(shader, lowered, errors)) << errors;
    // Setting specialisation ID 0 to 5 makes sum 5 + 1 = 6 and big 6 > 1, which is true. The
    // branch in helper is then decided, so no conditional branch may remain.
    const Specialised result = specialise(shader, {spec(0, 5)});
    ASSERT_TRUE(result.done) << result.errors;
    expectValidModule(result.words);
    EXPECT_EQ(countOpcode(result.words, 250), 0u); // OpBranchConditional
}

TEST(SpirvLowering, RefusesAResultUsedOutsideAFunction) {
    std::string text = twoFunctions;
    // Replacing zero characters inserts the line in front of helper, after sum is defined. An
    // array type lives at module level and cannot use a copy made inside a function, so the
    // lowering has to refuse the module and name the user.
    text.replace(text.find("%helper = OpFunction"), 0, "%array = OpTypeArray %uint %sum\n");
    std::vector<uint32_t> lowered;
    std::string error;
    EXPECT_FALSE(zanth::spirv_lower::lowerSpecConstantOps(assemble(text), lowered, error));
    EXPECT_NE(error.find("is used by OpTypeArray outside a function"), std::string::npos) << error;
}

TEST(SpirvLowering, TheToolFailsOnModulesTheOptimiserCannotTake) {
    const std::filesystem::path output = scratch() / "refused.spv";
    for (const auto& [module, message] :
         {std::pair{"boolean_spec_constant", "OpSpecConstantTrue is not supported yet."},
          std::pair{"loop_phi", "Sorting shader failed"}}) {
        SCOPED_TRACE(module);
        const std::string input = std::string(ZANTH_SPIRV_FIXTURE_DIR) + "/" + module + ".spv";
        // Both cases write to the same output path, so the file must be absent after the first
        // failure for the second check to mean anything.
        const ToolRun run = runTool({ZANTH_SPIRV_LOWER, input, output.string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
        // A failed run must leave no output behind, or a later build step could pick up a module
        // that was refused.
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

} // namespace spirv_lowering_test
