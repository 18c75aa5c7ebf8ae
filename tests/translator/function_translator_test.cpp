// Operation sequences of whole functions, recorded from the translator with a recording generator.
#include "mips_encode.h"
#include "recording_generator.h"

#include "translator/decoder_options.h"
#include "translator/function_analysis.h"
#include "translator/function_translator.h"

#include <gtest/gtest.h>

#include <sstream>

#include <fmt/format.h>

namespace function_translator_test {

using Ops = std::vector<std::string>;
using namespace mips;

constexpr int at = 1, v0 = 2, a0 = 4, t0 = 8, t1 = 9, t2 = 10, t3 = 11, sp = 29, ra = 31;
// Address of the first word a ModuleBuilder lays out here, so word n of the first function lies at
// base + 4 * n and its fifth word gets the label L_80000410.
constexpr uint32_t base = 0x80000400;

class FunctionTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override { N64Vexil::configure_decoder_for_translation(); }

    // Gives every section of the context a fresh, empty list of static functions and then
    // translates. The recorded ops are not reset, so a test that translates twice clears
    // generator.ops itself.
    bool translate(const N64Vexil::Context& context, std::size_t index) {
        statics.assign(context.sections.size(), {});
        return N64Vexil::translate_function(generator, context, index, text, statics, true);
    }

    RecordingGenerator generator;
    std::ostringstream text;
    std::vector<std::vector<uint32_t>> statics;
};

// A likely branch runs its delay slot only when taken. The slot's op is therefore recorded twice:
// inside the if before the goto, and again in its own place, where the untaken path jumps over it
// to a numbered skip label. Both branches share the one label of their target.
TEST_F(FunctionTranslatorTest, LikelyBranchesGetNumberedSkipLabels) {
    ModuleBuilder module;
    module.function("f", {beql(t0, t1, base, base + 0x10), addiu(t2, t2, 1),
                          beql(t0, t1, base + 8, base + 0x10), addiu(t3, t3, 1), jr(ra), nop});
    ASSERT_TRUE(translate(module.finish(), 0));
    const Ops expected{"start f 0",
                       "if 22",
                       "binary 0 rd=0 rs=10 rt=10 imm=0x1",
                       "goto L_80000410",
                       "endif",
                       "goto skip_0",
                       "binary 0 rd=0 rs=10 rt=10 imm=0x1",
                       "label skip_0",
                       "if 22",
                       "binary 0 rd=0 rs=11 rt=11 imm=0x1",
                       "goto L_80000410",
                       "endif",
                       "goto skip_1",
                       "binary 0 rd=0 rs=11 rt=11 imm=0x1",
                       "label skip_1",
                       "label L_80000410",
                       "return",
                       "end"};
    EXPECT_EQ(generator.ops, expected);
}

// The delay slot runs before the callee, so its op precedes the call, and the goto keeps the copy
// in the slot's own place from running a second time. When bgezal is not taken, the if is passed
// over and that copy runs instead.
TEST_F(FunctionTranslatorTest, CallsEndTheirDelaySlotWithAnAfterLabel) {
    ModuleBuilder module;
    // The padding makes f eight words long, so g starts at base + 0x20, the target of both calls.
    // A nop records no op.
    module.function("f", {jal(base + 0x20), addiu(a0, 0, 5), bgezal(a0, base + 8, base + 0x20),
                          addiu(a0, 0, 6), jr(ra), nop, nop, nop});
    module.function("g", {jr(ra), nop});
    ASSERT_TRUE(translate(module.finish(), 0));
    const Ops expected{"start f 0",
                       "binary 0 rd=0 rs=0 rt=4 imm=0x5",
                       "call g",
                       "goto after_0",
                       "binary 0 rd=0 rs=0 rt=4 imm=0x5",
                       "label after_0",
                       "if 27",
                       "binary 0 rd=0 rs=0 rt=4 imm=0x6",
                       "call g",
                       "goto after_1",
                       "endif",
                       "binary 0 rd=0 rs=0 rt=4 imm=0x6",
                       "label after_1",
                       "return",
                       "end"};
    EXPECT_EQ(generator.ops, expected);
}

TEST_F(FunctionTranslatorTest, ReturnInTheLastWordHasNoDelaySlot) {
    ModuleBuilder module;
    module.function("f", {addiu(v0, 0, 1), jr(ra)});
    ASSERT_TRUE(translate(module.finish(), 0));
    EXPECT_EQ(generator.ops, (Ops{"start f 0", "binary 0 rd=0 rs=0 rt=2 imm=0x1", "return", "end"}));
}

// A plain goto to the jump's own address would spin forever; pause_self takes its place, though
// the target still gets its label.
TEST_F(FunctionTranslatorTest, JumpToItselfPausesTheThread) {
    ModuleBuilder module;
    module.function("idle", {j(base), nop});
    ASSERT_TRUE(translate(module.finish(), 0));
    EXPECT_EQ(generator.ops, (Ops{"start idle 0", "label L_80000400", "pause_self", "end"}));
}

// The target 0x8000040C is the last nop of f, where no function starts. The call gets a name built
// from the section number and the address, and the address is added to that section's list.
TEST_F(FunctionTranslatorTest, CallIntoOwnSectionWithoutFunctionNamesAStaticFunction) {
    ModuleBuilder module;
    module.function("f", {jal(base + 0xC), nop, jr(ra), nop});
    ASSERT_TRUE(translate(module.finish(), 0));
    EXPECT_EQ(generator.ops,
              (Ops{"start f 0", "call static_0_8000040C", "goto after_0", "label after_0", "return", "end"}));
    EXPECT_EQ(statics[0], (std::vector<uint32_t>{0x8000040C}));
}

TEST_F(FunctionTranslatorTest, StaticFunctionWithoutAListFailsTheInstruction) {
    ModuleBuilder module;
    module.function("f", {jal(base + 0xC), nop, jr(ra), nop});
    N64Vexil::Context& context = module.finish();
    testing::internal::CaptureStderr();
    // The empty list of lists leaves section 0 nowhere to record the address, which is why this
    // test bypasses the translate helper.
    EXPECT_FALSE(N64Vexil::translate_function(generator, context, 0, text, {}, true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("static function at 0x8000040C"),
              std::string::npos);
}

// Two functions in different sections share the address 0x80100000, so the target cannot be picked
// during translation and the call becomes a lookup by address.
TEST_F(FunctionTranslatorTest, AmbiguousCallFallsBackToLookup) {
    ModuleBuilder module;
    module.function("f", {jal(0x80100000), nop, jr(ra), nop});
    N64Vexil::Context& context = module.finish();
    for (int s = 1; s <= 2; ++s) {
        context.sections.push_back(N64Vexil::Section{});
        context.section_functions.emplace_back();
    }
    module.external("one", 0x80100000, 1);
    module.external("two", 0x80100000, 2);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(translate(context, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Info] Ambiguous jal target 0x80100000 in function f, falling back to function lookup\n");
    EXPECT_EQ(generator.ops,
              (Ops{"start f 0", "lookup 0x80100000", "goto after_0", "label after_0", "return", "end"}));

    // A single candidate of a fixed section is called directly.
    context.functions_by_vram[0x80100000].pop_back();
    // Without this, ops[1] would still be the lookup recorded by the first translation.
    generator.ops.clear();
    ASSERT_TRUE(translate(context, 0));
    EXPECT_EQ(generator.ops[1], "call one");
}

// g takes words 0 and 1 and h words 2 and 3, so f starts at 0x80000410. The bne back to f stays a
// goto, while the beq to g, also at a lower address, leaves the function and becomes a call
// followed by a return.
TEST_F(FunctionTranslatorTest, TailCallToALowerAddressKeepsTheLoopLabel) {
    ModuleBuilder module;
    module.function("g", {jr(ra), nop});
    module.function("h", {jr(ra), nop});
    // The branches in f are encoded from their own addresses, so the start of f is read before f
    // is added.
    const uint32_t f = module.here();
    module.function(
        "f", {addiu(t0, t0, -1), bne(t0, 0, f + 4, f), nop, beq(a0, 0, f + 12, base), nop, jr(ra), nop});
    ASSERT_TRUE(translate(module.finish(), 2));
    const Ops expected{"start f 2", "label L_80000410", "binary 0 rd=31 rs=8 rt=8 imm=0xffff",
                       "if 23",     "goto L_80000410",  "endif",
                       "if 22",     "call g",           "return",
                       "endif",     "return",           "end"};
    EXPECT_EQ(generator.ops, expected);
}

// f covers base up to base + 0x10, so one target lies before it and the other past its end;
// neither is the start of a function that could be tail-called.
TEST_F(FunctionTranslatorTest, BranchOutOfTheFunctionWhereNoFunctionStartsFailsNamingBoth) {
    for (const uint32_t target : {base - 0x10, base + 0x100}) {
        ModuleBuilder module;
        module.function("f", {beq(a0, 0, base, target), nop, jr(ra), nop});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(translate(module.finish(), 0));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(fmt::format(
                      "Function f branches outside itself to 0x{:08X}, where no function starts\n", target)),
                  std::string::npos);
        EXPECT_NE(generator.ops.back(), "end");
        generator.ops.clear();
    }
}

TEST_F(FunctionTranslatorTest, UnhandledInstructionFailsWithoutFunctionEndAndClearsItsText) {
    ModuleBuilder module;
    module.function("f", {addiu(v0, 0, 1), sync_, jr(ra), nop});
    // Text already in the stream before the call must survive the failure; only what the failed
    // function wrote is dropped.
    text << "kept\n";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(translate(module.finish(), 0));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Unhandled instruction: sync"), std::string::npos);
    EXPECT_NE(errors.find("Error in vexililing f, clearing output file\n"), std::string::npos);
    EXPECT_NE(generator.ops.back(), "end");
    EXPECT_EQ(text.str(), "kept\n");
}

TEST_F(FunctionTranslatorTest, OmittedBodyAndTraceMode) {
    ModuleBuilder module;
    module.function("f", {sync_, jr(ra), nop});
    N64Vexil::Context& context = module.finish();
    // The sync in f would make the translation fail, as in the test above, so success shows that
    // an omitted body is not translated. The start and end ops and the trace line are still
    // produced.
    context.functions[0].body_omitted = true;
    context.trace_mode = true;
    ASSERT_TRUE(translate(context, 0));
    EXPECT_EQ(generator.ops, (Ops{"start f 0", "end"}));
    EXPECT_EQ(text.str(), "    TRACE_ENTRY()\n");
}

TEST_F(FunctionTranslatorTest, UnsupportedCoprocessorRegistersFail) {
    for (auto [word, message] : {std::pair{mfc0(t0, 9), "Unhandled cop0 register in mfc0: 9\n"},
                                 std::pair{cfc1(t0, 0), "Invalid FP control register for cfc1: 0\n"}}) {
        ModuleBuilder module;
        module.function("f", {word, jr(ra), nop});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(translate(module.finish(), 0));
        // rfind with position 0 matches only at the start, so the message has to come first and
        // other text may follow it.
        EXPECT_EQ(testing::internal::GetCapturedStderr().rfind(message, 0), 0u) << message;
    }
}

// lui/addu/lw/jr with the table right after the function: the switch names every case label, and each
// case address gets a label although no branch targets it.
TEST_F(FunctionTranslatorTest, JumpTableBecomesASwitch) {
    ModuleBuilder module;
    // Sixteen words take 0x40 bytes, so the data begins at 0x80000440, which is what lui 0x8000
    // plus the lw offset 0x440 adds up to. The cases start at words 6, 9 and 12; the final 0 in
    // the data lies outside f and ends the table.
    module.function("f", {sll(t0, a0, 2), lui(at, 0x8000), addu(at, at, t0), lw(at, 0x440, at), jr(at), nop,
                          addiu(v0, 0, 1), jr(ra), nop, addiu(v0, 0, 2), jr(ra), nop, jr(ra), addiu(v0, 0, 3),
                          nop, nop});
    module.data({0x80000418, 0x80000424, 0x80000430, 0});
    ASSERT_TRUE(translate(module.finish(), 0));
    // The addend op names the index register r8 before the addu uses it, under the address of the
    // jr. The lw is recorded as an add, so at receives the address of the table entry and not its
    // content. The last case's delay slot appears before its return and again in its own place.
    const Ops expected{"start f 0",
                       "binary 16 rd=8 rs=0 rt=4 imm=0x4080",
                       "unary 5 rt=1",
                       "addend 0x80000410 r8",
                       "binary 0 rd=1 rs=1 rt=8 imm=0x821",
                       "binary 0 rd=0 rs=1 rt=1 imm=0x440",
                       "switch 0x80000440",
                       "case 0 L_80000418",
                       "case 1 L_80000424",
                       "case 2 L_80000430",
                       "default 0x80000410 0x80000440",
                       "endswitch",
                       "label L_80000418",
                       "binary 0 rd=0 rs=0 rt=2 imm=0x1",
                       "return",
                       "label L_80000424",
                       "binary 0 rd=0 rs=0 rt=2 imm=0x2",
                       "return",
                       "label L_80000430",
                       "binary 0 rd=0 rs=0 rt=2 imm=0x3",
                       "return",
                       "binary 0 rd=0 rs=0 rt=2 imm=0x3",
                       "end"};
    EXPECT_EQ(generator.ops, expected);
    // The comment still shows the instruction as a lw, although the op recorded for it is an add.
    EXPECT_EQ(generator.comments[3], "0x8000040C: lw         $at, 0x440($at)");
}

struct TableCase {
    const char* name;
    std::vector<uint32_t> code;
    std::vector<uint32_t> data;
    std::vector<std::vector<uint32_t>> entries; // per table, in address order
};

class JumpTableShapes : public ::testing::TestWithParam<TableCase> {};

TEST_P(JumpTableShapes, FindsEveryTableWithItsEntries) {
    N64Vexil::configure_decoder_for_translation();
    const TableCase& shape = GetParam();
    ModuleBuilder module;
    module.function("f", shape.code);
    module.data(shape.data);
    N64Vexil::Context& context = module.finish();
    const N64Vexil::Function& function = context.functions[0];
    std::vector<N64Vexil::Instruction> instructions;
    for (std::size_t i = 0; i < shape.code.size(); ++i)
        instructions.emplace_back(shape.code[i], static_cast<uint32_t>(function.vram + 4 * i));
    std::vector<N64Vexil::JumpTableInfo> tables;
    ASSERT_TRUE(N64Vexil::analyze_jump_tables(context, function, instructions, tables));
    ASSERT_EQ(tables.size(), shape.entries.size());
    for (std::size_t t = 0; t < tables.size(); ++t) {
        EXPECT_EQ(tables[t].entries, shape.entries[t]) << t;
        EXPECT_EQ(tables[t].image_offset, tables[t].address - base);
        EXPECT_EQ(tables[t].addend_register, t0);
    }
}

// Code words 0 to 7 are the switch, the cases are words 8 to 11 (0x80000420 ...), the data follows the
// 12 code words at 0x80000430.
std::vector<uint32_t> with_cases(std::vector<uint32_t> code) {
    // Pads the switch with nops to exactly eight words; resize would cut off anything longer, so a
    // shape may use at most eight.
    code.resize(8, nop);
    for (uint32_t word : {jr(ra), nop, jr(ra), nop}) code.push_back(word);
    return code;
}

// A table ends at the first word that is not an address inside f, such as 0 or 0x90000000, or
// where another table begins. In SecondTableEndsTheFirst the tables start at 0x80000430 and
// 0x80000438, so the first has 8 / 4 = 2 entries although valid addresses follow. Two jumps
// through one table give two equal results. If the first word already points outside f, as
// 0x80001000 does, there is no table, and a jr through ra is not taken for one.
INSTANTIATE_TEST_SUITE_P(
    Shapes, JumpTableShapes,
    ::testing::Values(
        TableCase{"LuiAdduLwOffset",
                  with_cases({lui(at, 0x8000), addu(at, at, t0), lw(at, 0x430, at), jr(at), nop}),
                  {0x80000420, 0x80000428, 0x80000424, 0x90000000},
                  {{0x80000420, 0x80000428, 0x80000424}}},
        TableCase{
            "LowPartFromAddiu",
            with_cases({lui(at, 0x8000), addiu(at, at, 0x430), addu(at, at, t0), lw(at, 0, at), jr(at), nop}),
            {0x80000428, 0x80000420, 0},
            {{0x80000428, 0x80000420}}},
        TableCase{"ThroughAStackSlot",
                  with_cases({lui(at, 0x8000), addu(at, t0, at), lw(at, 0x430, at), sw(at, 16, sp),
                              addiu(t1, 0, 0), lw(t2, 16, sp), jr(t2), nop}),
                  {0x80000424, 0x80000424, 0x7FFFFFFC},
                  {{0x80000424, 0x80000424}}},
        TableCase{
            "MoveCarriesTheTrace",
            with_cases({lui(at, 0x8000), addu(at, at, t0), lw(at, 0x430, at), addu(t3, at, 0), jr(t3), nop}),
            {0x80000420, 0},
            {{0x80000420}}},
        TableCase{"SecondTableEndsTheFirst",
                  with_cases({lui(at, 0x8000), addu(at, at, t0), lw(at, 0x430, at), jr(at), lui(at, 0x8000),
                              addu(at, at, t0), lw(at, 0x438, at), jr(at)}),
                  {0x80000420, 0x80000424, 0x80000428, 0x8000042C, 0},
                  {{0x80000420, 0x80000424}, {0x80000428, 0x8000042C}}},
        TableCase{"TwoJumpsThroughOneTable",
                  with_cases({lui(at, 0x8000), addu(at, at, t0), lw(at, 0x430, at), jr(at), lui(t1, 0x8000),
                              addu(t1, t1, t0), lw(t1, 0x430, t1), jr(t1)}),
                  {0x80000428, 0x80000420, 0},
                  {{0x80000428, 0x80000420}, {0x80000428, 0x80000420}}},
        TableCase{"FunctionPointersAreNoJumpTable",
                  with_cases({lui(at, 0x8000), addu(at, at, t0), lw(t1, 0x430, at), jr(t1), nop}),
                  {0x80001000, 0x80000420, 0x80002000},
                  {}},
        TableCase{"FunctionPointersStillEndTheTableBefore",
                  with_cases({lui(at, 0x8000), addu(at, at, t0), lw(at, 0x430, at), jr(at), lui(at, 0x8000),
                              addu(at, at, t0), lw(at, 0x438, at), jr(at)}),
                  {0x80000420, 0x80000424, 0x80001000, 0x80000428},
                  {{0x80000420, 0x80000424}}},
        TableCase{"ReturnIsNeverATable",
                  with_cases({lui(ra, 0x8000), addu(ra, ra, t0), lw(ra, 0x430, ra), jr(ra), nop}),
                  {0x80000420, 0},
                  {}}),
    [](const ::testing::TestParamInfo<TableCase>& param) { return std::string(param.param.name); });

// The analysis follows values through stack slots, as ThroughAStackSlot shows, so a store below sp
// or a load at offset 2 fails the whole function, even though f holds no jump here but its return.
TEST_F(FunctionTranslatorTest, StackOffsetsThatCannotBeTrackedFailTheAnalysis) {
    for (auto [word, message] :
         {std::pair{sw(at, -4, sp), "Negative offset for sw to stack: -4\n"},
          std::pair{lw(at, 2, sp), "Invalid alignment on offset for lw from stack: 2\n"}}) {
        ModuleBuilder module;
        module.function("f", {word, jr(ra), nop});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(translate(module.finish(), 0));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(message) + "Failed to analyze f\n");
    }
}

// lui 0x8001 with offset -4 gives 0x80010000 - 4 = 0x8000FFFC, far past the five words of f. The
// instruction named in the message is the jr, not the lw.
TEST_F(FunctionTranslatorTest, TableOutsideTheImageFailsWithoutReadingPastIt) {
    ModuleBuilder module;
    module.function("f", {lui(at, 0x8001), addu(at, at, t0), lw(at, -4, at), jr(at), nop});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(translate(module.finish(), 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to determine size of jump table at 0x8000FFFC for instruction at 0x8000040C\n");
}

// return table[i](a, b) compiled as a sibling call: the entry is loaded and jumped through, a tail call
// through the function lookup.
TEST_F(FunctionTranslatorTest, JumpThroughAFunctionPointerTableIsAnIndirectTailCall) {
    ModuleBuilder module;
    module.function(
        "f", {sll(t0, a0, 2), lui(at, 0x8000), addu(at, at, t0), lw(t1, 0x420, at), jr(t1), nop, nop, nop});
    // The eight words of f end at 0x80000420, where the two pointers lie. Both point outside f, so
    // no switch is built: the lw keeps its load op, no addend is recorded, and the jr becomes a
    // lookup of the loaded r9 followed by a return.
    module.data({0x80001000, 0x80002000});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(translate(module.finish(), 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Info] Indirect tail call in f\n");
    const Ops expected{"start f 0",
                       "binary 16 rd=8 rs=0 rt=4 imm=0x4080",
                       "unary 5 rt=1",
                       "binary 0 rd=1 rs=1 rt=8 imm=0x821",
                       "binary 35 rd=0 rs=1 rt=9 imm=0x420",
                       "lookup r9",
                       "return",
                       "end"};
    EXPECT_EQ(generator.ops, expected); // the lw stays a load
}

TEST_F(FunctionTranslatorTest, TableRunningToTheImageEndKeepsWhatItRead) {
    ModuleBuilder module;
    module.function("f", with_cases({lui(at, 0x8000), addu(at, at, t0), lw(at, 0x430, at), jr(at), nop}));
    // No word outside f closes this table: its second entry is the last word of the image, so the
    // end of the image ends it.
    module.data({0x80000420, 0x80000424});
    ASSERT_TRUE(translate(module.finish(), 0));
    EXPECT_NE(std::find(generator.ops.begin(), generator.ops.end(), "case 1 L_80000424"),
              generator.ops.end());
}

} // namespace function_translator_test

namespace function_translator_test {

// lw at, 0x10(gp); addu at, at, t0; lw at, 0x20(at); addu at, at, gp; jr at: the table's address is the
// lw's offset plus the global offset table's entry plus the section's address, each entry relative to it.
N64Vexil::Context& got_module(ModuleBuilder& module, uint32_t got_address) {
    constexpr int gp = 28;
    module.function("f", {lw(at, 0x10, gp), addu(at, at, t0), lw(at, 0x20, at), addu(at, at, gp), jr(at), nop,
                          jr(ra), nop, jr(ra), nop});
    // The ten code words end at 0x80000428, where the data begins. With the global offset table
    // there too, offset 0x10 reaches the fifth word, 0x20, so the jump table lies at 0x20 + 0x20 +
    // 0x80000400 = 0x80000440, the seventh word. Its entries are relative to the global offset
    // table: 0x80000428 + 0xFFFFFFF0 wraps to 0x80000418, and 0xFFFFFFF8 leads to 0x80000420.
    // 0x7FFFFFFF leads outside f and ends the table.
    module.data({0, 0, 0, 0, 0x20, 0, 0xFFFFFFF0, 0xFFFFFFF8, 0x7FFFFFFF});
    N64Vexil::Context& context = module.finish();
    context.sections[0].got_address = got_address;
    return context;
}

TEST_F(FunctionTranslatorTest, TableFoundThroughTheGlobalOffsetTable) {
    ModuleBuilder module;
    ASSERT_TRUE(translate(got_module(module, 0x80000428), 0));
    const Ops cases{"case 0 L_80000418", "case 1 L_80000420"};
    auto first = std::find(generator.ops.begin(), generator.ops.end(), "switch 0x80000440");
    ASSERT_NE(first, generator.ops.end());
    EXPECT_EQ(Ops(first + 1, first + 3), cases);
}

// 0x90000000 + 0x10 gives the entry address in the message. Without that entry the jump table has
// no address, and unlike a table outside the image this is reported on stderr as a failed
// analysis.
TEST_F(FunctionTranslatorTest, GlobalOffsetTableOutsideTheImageFailsTheAnalysis) {
    ModuleBuilder module;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(translate(got_module(module, 0x90000000), 0));
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "Global offset table entry at 0x90000010 for jump table of instruction 0x80000410 lies outside the "
        "code image\nFailed to analyze f\n");
}

} // namespace function_translator_test
