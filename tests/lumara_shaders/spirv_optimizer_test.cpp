// Specialising parsed modules: patching, folding, branch and switch resolution, dead-code removal
// and OpPhi repair. Every module the optimiser writes must pass spirv-val and read back with
// spirv-dis.
#include "tests/lumara_shaders/spirv_tools.h"

#include <gtest/gtest.h>

#include <thread>

namespace spirv_optimizer_test {

using namespace spirv_test;
using Lumara::SpirvShader;

// Runs Lumara::SpirvOptimizer on parsed SPIR-V modules and checks the words it writes. A test
// takes a module from a fixture or from assembled text, parses it once, specialises it with chosen
// SpecId values and then scans the result by opcode. Expected IDs are looked up in the input
// module and compared with IDs in the output, so the tests rely on the optimiser keeping the IDs
// of what it leaves. The Folding suite drives one generated shader through a table of operations,
// and the remaining tests cover refused constants, repeated and threaded runs, and truncated
// branches.
constexpr uint32_t opName = 5;
constexpr uint32_t opConstant = 43;
constexpr uint32_t opSpecConstant = 50;
constexpr uint32_t opFunction = 54;
constexpr uint32_t opDecorate = 71;
constexpr uint32_t opPhi = 245;
constexpr uint32_t opBranch = 249;
constexpr uint32_t opBranchConditional = 250;
constexpr uint32_t opSwitch = 251;
constexpr uint32_t opStore = 62;

// A parse failure is recorded with EXPECT_TRUE because gtest's ASSERT macros cannot be used in a
// function that returns a value; the caller then goes on with whatever shader resulted.
SpirvShader parsed(const std::vector<uint32_t>& module) {
    SpirvShader shader;
    std::string errors;
    EXPECT_TRUE(parse(shader, module, errors)) << errors;
    return shader;
}

// The instructions of `words` with the given opcode, each as its words.
std::vector<std::vector<uint32_t>> instructionsOf(const std::vector<uint32_t>& words, uint32_t opcode) {
    std::vector<std::vector<uint32_t>> found;
    // Instructions start after the five header words. The high half of an instruction's first word
    // is its length in words and the low half its opcode; a length of 0 ends the scan, which could
    // not advance otherwise.
    for (size_t w = 5; w < words.size() && (words[w] >> 16) != 0; w += words[w] >> 16) {
        if ((words[w] & 0xFFFF) == opcode)
            found.emplace_back(words.begin() + w, words.begin() + w + (words[w] >> 16));
    }
    // Empty when the opcode does not occur. The copies keep the first word, so operand n of an
    // instruction is at index n.
    return found;
}

// The ID named `name` by an OpName of the original module.
uint32_t named(const std::vector<uint32_t>& module, const std::string& name) {
    for (const auto& instruction : instructionsOf(module, opName)) {
        // OpName holds the target ID in word 1 and, from word 2 on, a nul-terminated string packed
        // four bytes to a word, which is why the words can be read as a C string.
        if (std::string(reinterpret_cast<const char*>(&instruction[2])) == name) return instruction[1];
    }
    ADD_FAILURE() << "no OpName " << name;
    // 0 is not a valid SPIR-V ID, so a lookup that failed does not match a real instruction by
    // accident.
    return 0;
}

// The value IDs stored by every OpStore that is left.
std::vector<uint32_t> storedValues(const std::vector<uint32_t>& words) {
    std::vector<uint32_t> values;
    // OpStore is pointer then value, so word 2 is the value's ID. The order is that of the module,
    // which lets tests compare whole lists.
    for (const auto& store : instructionsOf(words, opStore)) values.push_back(store[2]);
    return values;
}

// Returns the result ID of the first OpConstant whose value word equals `value`. The type in word
// 1 is ignored: floats are looked up by their bit pattern, and an earlier integer with the same
// bits would win over the float meant.
uint32_t constantId(const std::vector<uint32_t>& module, uint32_t value) {
    for (const auto& constant : instructionsOf(module, opConstant)) {
        if (constant[3] == value) return constant[2];
    }
    ADD_FAILURE() << "no constant " << value;
    return 0;
}

TEST(SpirvOptimizer, FoldsASelectionOnAConstantIntoOneBranch) {
    const std::vector<uint32_t> module = fixture("branch_select");
    const SpirvShader shader = parsed(module);
    const uint32_t thenLabel = named(module, "then");
    const uint32_t elseLabel = named(module, "else");
    const uint32_t one = constantId(module, 0x3F800000); // the float 1 stored on the OpPhi's path 1
    const uint32_t two = constantId(module, 0x40000000);

    // One round for each side of the first selection: flags 0x20 goes to %then and stores 1, flags
    // 0 goes to %else and stores 2.
    for (const auto& [flags, taken, stored] :
         {std::tuple{0x20u, thenLabel, one}, std::tuple{0x0u, elseLabel, two}}) {
        SCOPED_TRACE(flags);
        const Specialised result = specialise(shader, {spec(4, flags)});
        ASSERT_TRUE(result.done) << result.errors;
        EXPECT_EQ(result.errors, "");
        expectValidModule(result.words);
        EXPECT_EQ(countOpcode(result.words, opBranchConditional), 0u);
        // Both selections became one OpBranch in place of merge and branch.
        const auto branches = instructionsOf(result.words, opBranch);
        ASSERT_FALSE(branches.empty());
        // 0x000200F9 is a length of 2 and opcode 0xF9, or 249, OpBranch; its one operand is the
        // label of the side taken.
        EXPECT_EQ(branches.front(), (std::vector<uint32_t>{0x000200F9, taken}));
        // The OpPhi keeps the pair of the side taken; folded, it decides the second selection.
        const auto phis = instructionsOf(result.words, opPhi);
        ASSERT_EQ(phis.size(), 1u);
        // Five words are the opcode word, type, result and a single value and parent pair; word 4
        // is that pair's parent block.
        EXPECT_EQ(phis[0].size(), 5u);
        EXPECT_EQ(phis[0][4], taken);
        // The second store still names the OpPhi's result, so the OpPhi has to stay even though
        // its value is known.
        EXPECT_EQ(storedValues(result.words), (std::vector<uint32_t>{stored, phis[0][2]}));
        // Debug names and the patched SpecId decoration are gone; the others stay.
        EXPECT_EQ(countOpcode(result.words, opName), 0u);
        // The module has three SpecId decorations and two Locations. Only SpecId 4 is given here,
        // so 5 - 1 = 4 decorations and 3 - 1 = 2 specialisation constants remain.
        EXPECT_EQ(countOpcode(result.words, opDecorate), 4u);
        EXPECT_EQ(countOpcode(result.words, opSpecConstant), 2u);
        // Header and bound stay.
        EXPECT_TRUE(std::equal(module.begin(), module.begin() + 5, result.words.begin()));
    }
}

TEST(SpirvOptimizer, IgnoresSpecIdsTheModuleDoesNotDeclare) {
    const std::vector<uint32_t> module = fixture("branch_select");
    const SpirvShader shader = parsed(module);
    // The list covers the module's three specialisation constants and adds IDs it lacks. 70000
    // lies even above 65535, the largest SpecId the parser accepts. The extra entries must neither
    // fail the run nor change the module.
    const Specialised result = specialise(
        shader, {spec(0, 1), spec(1, 2), spec(2, 3), spec(3, 4), spec(4, 0x20), spec(9, 5), spec(70000, 6)});
    ASSERT_TRUE(result.done) << result.errors;
    expectValidModule(result.words);
    EXPECT_EQ(countOpcode(result.words, opSpecConstant), 0u);
    EXPECT_EQ(countOpcode(result.words, opDecorate), 2u); // the outputs' Locations
}

TEST(SpirvOptimizer, WithoutOptimizeOnlyPatchesRepairsAndCompacts) {
    const std::vector<uint32_t> module = fixture("branch_select");
    const SpirvShader shader = parsed(module);
    // The last argument turns optimising off: the constant is still patched, but both conditional
    // branches and the debug names stay.
    const Specialised result = specialise(shader, {spec(4, 0x20)}, false);
    ASSERT_TRUE(result.done) << result.errors;
    expectValidModule(result.words);
    EXPECT_EQ(countOpcode(result.words, opBranchConditional), 2u);
    EXPECT_EQ(countOpcode(result.words, opName), countOpcode(module, opName));
    EXPECT_EQ(countOpcode(result.words, opSpecConstant), 2u);
    // A SpecId decoration is four words: opcode, target, decoration and literal. OpSpecConstant
    // and OpConstant have the same length, so patching the value leaves the size alone.
    EXPECT_EQ(result.words.size(), module.size() - 4); // only the SpecId 4 decoration went
    const uint32_t flags = named(module, "flags");
    bool patched = false;
    // The patched constant keeps its result ID and becomes an OpConstant, so it is found by the ID
    // that OpName gave to flags.
    for (const auto& constant : instructionsOf(result.words, opConstant))
        patched |= constant[2] == flags && constant[3] == 0x20;
    EXPECT_TRUE(patched);
}

TEST(SpirvOptimizer, ResolvesASwitchOnAConstantSelector) {
    const std::vector<uint32_t> module = fixture("switch_select");
    const SpirvShader shader = parsed(module);
    // Case 0 stores this same constant, so the round with flags 0 ends with two constants where
    // the others have three.
    const uint32_t firstInteger = constantId(module, 50);
    // flags bits 2-3: 1 selects case 1, 3 falls to the default.
    for (const auto& [flags, stored] : {std::pair{0x4u, 51u}, std::pair{0xCu, 59u}, std::pair{0x0u, 50u}}) {
        SCOPED_TRACE(flags);
        const Specialised result = specialise(shader, {spec(4, flags)});
        ASSERT_TRUE(result.done) << result.errors;
        expectValidModule(result.words);
        const auto switches = instructionsOf(result.words, opSwitch);
        ASSERT_EQ(switches.size(), 1u);
        // Three words are the opcode word, the selector and the default label, with no case pairs
        // left. Whatever the selector's value, control goes to the one target that remains.
        ASSERT_EQ(switches[0].size(), 3u);
        // Length 3 and opcode 0xFB, which is 251, OpSwitch.
        EXPECT_EQ(switches[0][0], 0x000300FBu);
        // The selector is the module's first integer constant, kept alive even when its only use
        // was in a case that went away.
        EXPECT_EQ(switches[0][1], firstInteger);
        // Left: the patched constant, the selector and the value stored.
        EXPECT_EQ(countOpcode(result.words, opConstant), stored == 50 ? 2u : 3u);
        EXPECT_EQ(storedValues(result.words), std::vector<uint32_t>{constantId(module, stored)});
    }
}

TEST(SpirvOptimizer, KeepsFunctionsWhoseCallsWentAway) {
    // In the GLSL fixture every texture sample is a call inside a branch on the flags.
    const std::vector<uint32_t> module = fixture("raster_pixel");
    const SpirvShader shader = parsed(module);
    // Each row gives the values for SpecIds 0 to 4 in order.
    const uint32_t descriptions[][5] = {
        {0, 0, 0, 0, 0},
        {0x1000, 0x100000, 0x12345678, 0xABCDEF, 0x20},
        {0x4004000, 0x2, 0xFFFFFFFF, 0xFFFFFFFF, 0x7E0},
        {0x2000, 0x100002, 0x0, 0x0, 0x5A0},
    };
    size_t smallest = module.size();
    for (const auto& words : descriptions) {
        std::vector<Lumara::SpirvSpecConstant> constants;
        for (uint32_t id = 0; id < 5; ++id) constants.push_back(spec(id, words[id]));
        const Specialised result = specialise(shader, constants);
        ASSERT_TRUE(result.done) << result.errors;
        expectValidModule(result.words);
        // The function count must match the input's for every row, including rows where branches
        // holding calls are removed.
        EXPECT_EQ(countOpcode(result.words, opFunction), countOpcode(module, opFunction));
        EXPECT_EQ(countOpcode(result.words, opSpecConstant), 0u);
        smallest = std::min(smallest, result.words.size());
    }
    // Proves that code really went away: at least one row must give a module below three quarters
    // of the input's size. The other rows may stay larger.
    EXPECT_LT(smallest, module.size() * 3 / 4);
}

TEST(SpirvOptimizer, FailsOnConstantsItCannotPatch) {
    const std::vector<uint32_t> wideModule = fixture("spec_constant_kinds");
    const SpirvShader wide = parsed(wideModule);
    // The constant with SpecId 2 takes two value words, so one word is refused and the two words
    // given further down are accepted.
    Specialised result = specialise(wide, {spec(2, 7)});
    EXPECT_FALSE(result.done);
    EXPECT_EQ(
        result.errors,
        "Optimization error. Value count for specialization constant 2 differs from the expected size.\n");
    result = specialise(wide, {{2, {7, 0}}});
    EXPECT_TRUE(result.done) << result.errors;
    expectValidModule(result.words);

    const std::vector<uint32_t> misplacedModule = fixture("spec_id_on_constant");
    const SpirvShader misplaced = parsed(misplacedModule);
    // This module has its SpecId on a plain OpConstant, opcode 43. Parsing accepts it, and the
    // error comes only when a value for that SpecId is to be patched in.
    result = specialise(misplaced, {spec(3, 1)});
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.errors, "Optimization error. Can't patch opCode 43.\n");

    // A default-constructed shader holds no module, and the run must report that even with no
    // constants to patch.
    result = specialise(SpirvShader(), {});
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.errors, "Optimization error. The shader was not parsed.\n");
}

TEST(SpirvOptimizer, GivesTheSameModuleOnEveryThreadAndEveryRun) {
    const std::vector<uint32_t> module = fixture("raster_pixel");
    const SpirvShader shader = parsed(module);
    // Builds five values that depend on the seed alone. The unsigned arithmetic wraps, so every
    // thread gets the same words for a seed; seed 0 gives 0 for SpecId 0 and 0x85EBCA6B for SpecId
    // 1.
    const auto description = [](uint32_t seed) {
        std::vector<Lumara::SpirvSpecConstant> constants;
        for (uint32_t id = 0; id < 5; ++id)
            constants.push_back(spec(id, seed * 0x9E3779B9u + id * 0x85EBCA6Bu));
        return constants;
    };
    std::vector<std::vector<uint8_t>> expected(8);
    for (uint32_t seed = 0; seed < 8; ++seed) {
        const auto constants = description(seed);
        ASSERT_TRUE(Lumara::SpirvOptimizer::run(shader, constants.data(), 5, expected[seed], true));
    }
    // A thread's tables carry nothing from one run to the next.
    std::vector<uint8_t> again;
    // Seed 0 runs again after seven other descriptions on the same thread, so state left over from
    // them would show as a difference.
    const auto first = description(0);
    ASSERT_TRUE(Lumara::SpirvOptimizer::run(shader, first.data(), 5, again, true));
    EXPECT_EQ(again, expected[0]);

    std::vector<std::thread> threads;
    // One counter per thread: each thread writes its own element and needs no lock.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // `t` is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Reused for all 16 rounds, so a run must also replace what the previous one left in
            // the buffer.
            std::vector<uint8_t> output;
            for (uint32_t round = 0; round < 16; ++round) {
                // Threads start at different seeds and so work on different descriptions of the
                // one shared shader. Thread 3 in round 6 uses (6 + 3) % 8 = 1; 16 rounds pass
                // through all eight seeds twice.
                const uint32_t seed = (round + uint32_t(t)) % 8;
                const auto constants = description(seed);
                // Calls the optimiser directly, since specialise captures standard error and gtest
                // allows one such capture at a time in a process.
                const bool done = Lumara::SpirvOptimizer::run(shader, constants.data(), 5, output, true);
                mismatches[t] += !done || output != expected[seed];
            }
        });
    }
    // Joining comes first, so the counters are read after the last write to them.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// One folding case: `operation` computes %r from the specialisation constants %a and %b (SpecIds 0
// and 1); the module branches on %r == %expected (or on %r itself when it is a boolean).
struct Fold;
// gtest finds this overload through the argument's namespace and prints the case's name; without
// it a failure would show the struct's raw bytes.
void PrintTo(const Fold& fold, std::ostream* out);

struct Fold {
    const char* name;
    const char* operation;
    uint32_t a;
    uint32_t b;
    // Becomes the OpConstant %expected; cases that produce a boolean leave it 0. It must not be
    // 0x3F800000 or 0x40000000: %expected is declared before the floats 1 and 2, and constantId
    // would return it in their place.
    uint32_t expected;
    // Taken leaves the store of 1 in %yes, NotTaken the store of 2 in %no. Unfolded expects the
    // conditional branch and both stores to remain.
    enum Outcome { Taken, NotTaken, Unfolded } outcome;
};

// Inserts the case into a fixed fragment shader. %a and %b default to 0 here; the case's values
// arrive only through specialisation. The text in `operation` has to define %c, which the branch
// reads, and may use the helpers %ta, %tb, %ua and %fx that are computed ahead of it.
std::string foldModule(const Fold& fold) {
    return std::string(R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main" %out
OpExecutionMode %main OriginUpperLeft
OpDecorate %out Location 0
OpDecorate %a SpecId 0
OpDecorate %b SpecId 1
%void = OpTypeVoid
%fn = OpTypeFunction %void
%uint = OpTypeInt 32 0
%int = OpTypeInt 32 1
%bool = OpTypeBool
%float = OpTypeFloat 32
%ptr = OpTypePointer Output %float
%out = OpVariable %ptr Output
%a = OpSpecConstant %uint 0
%b = OpSpecConstant %uint 0
%zero = OpConstant %uint 0
%expected = OpConstant %uint )") +
           std::to_string(fold.expected) + R"(
%fa = OpConstant %float 0.5
%f0 = OpConstant %float 2
%f1 = OpConstant %float 1
%main = OpFunction %void None %fn
%entry = OpLabel
%ta = OpINotEqual %bool %a %zero
%tb = OpINotEqual %bool %b %zero
%ua = OpBitcast %int %a
%fx = OpConvertUToF %float %a
)" + fold.operation +
           R"(
OpSelectionMerge %end None
OpBranchConditional %c %yes %no
%yes = OpLabel
OpStore %out %f1
OpBranch %end
%no = OpLabel
OpStore %out %f0
OpBranch %end
%end = OpLabel
OpReturn
OpFunctionEnd
)";
}

// Literal concatenation builds the assembly, so `op` must be a string literal. An integer result
// goes through one more OpIEqual, which has to fold as well before the branch can be decided.
#define INT_RESULT(op) "%r = " op "\n%c = OpIEqual %bool %r %expected"
#define BOOL_RESULT(op) "%c = " op

// Results are 32-bit and wrap: 0xFFFFFFFF + 2 is 1, and 0x10000 * 0x10000 is 0. Shift counts use
// their low five bits, so 33 shifts by 1, and signed division truncates, so -7 / 2 is -3.
// Divisions by zero and of 0x80000000 by -1 stay in the module. Comparison pairs use the same bits
// with both signs: 0xFFFFFFFF is greater than 1 unsigned but is -1 signed. BitwiseAnd checks the
// other side, as 0xF0 & 0x3C is 0x30 and not 0x3C.
const Fold foldCases[] = {
    {"IAddWraps", INT_RESULT("OpIAdd %uint %a %b"), 0xFFFFFFFF, 2, 1, Fold::Taken},
    {"ISubWraps", INT_RESULT("OpISub %uint %a %b"), 1, 2, 0xFFFFFFFF, Fold::Taken},
    {"IMulWraps", INT_RESULT("OpIMul %uint %a %b"), 0x10000, 0x10000, 0, Fold::Taken},
    {"UDiv", INT_RESULT("OpUDiv %uint %a %b"), 7, 2, 3, Fold::Taken},
    {"UDivByZero", INT_RESULT("OpUDiv %uint %a %b"), 7, 0, 0, Fold::Unfolded},
    {"SDiv", INT_RESULT("OpSDiv %uint %a %b"), uint32_t(-7), 2, uint32_t(-3), Fold::Taken},
    {"SDivByZero", INT_RESULT("OpSDiv %uint %a %b"), 7, 0, 0, Fold::Unfolded},
    {"SDivMostNegativeByMinusOne", INT_RESULT("OpSDiv %uint %a %b"), 0x80000000, 0xFFFFFFFF, 0x80000000,
     Fold::Unfolded},
    {"ShiftLeftBy33ShiftsBy1", INT_RESULT("OpShiftLeftLogical %uint %a %b"), 1, 33, 2, Fold::Taken},
    {"ShiftRightLogical", INT_RESULT("OpShiftRightLogical %uint %a %b"), 0x80000000, 31, 1, Fold::Taken},
    {"ShiftRightArithmetic", INT_RESULT("OpShiftRightArithmetic %uint %a %b"), 0x80000000, 31, 0xFFFFFFFF,
     Fold::Taken},
    {"BitwiseOr", INT_RESULT("OpBitwiseOr %uint %a %b"), 0xF0, 0x0F, 0xFF, Fold::Taken},
    {"BitwiseXor", INT_RESULT("OpBitwiseXor %uint %a %b"), 0xFF, 0x0F, 0xF0, Fold::Taken},
    {"BitwiseAnd", INT_RESULT("OpBitwiseAnd %uint %a %b"), 0xF0, 0x3C, 0x3C, Fold::NotTaken},
    {"Not", INT_RESULT("OpNot %uint %a"), 0, 0, 0xFFFFFFFF, Fold::Taken},
    {"Bitcast", "%c = OpIEqual %bool %ua %expected", 9, 0, 9, Fold::Taken},
    {"Select", INT_RESULT("OpSelect %uint %tb %a %b"), 5, 0, 0, Fold::Taken},
    {"IEqual", BOOL_RESULT("OpIEqual %bool %a %b"), 3, 3, 0, Fold::Taken},
    {"INotEqual", BOOL_RESULT("OpINotEqual %bool %a %b"), 3, 3, 0, Fold::NotTaken},
    {"UGreaterThan", BOOL_RESULT("OpUGreaterThan %bool %a %b"), 0xFFFFFFFF, 1, 0, Fold::Taken},
    {"SGreaterThan", BOOL_RESULT("OpSGreaterThan %bool %a %b"), 0xFFFFFFFF, 1, 0, Fold::NotTaken},
    {"UGreaterThanEqual", BOOL_RESULT("OpUGreaterThanEqual %bool %a %b"), 2, 2, 0, Fold::Taken},
    {"SGreaterThanEqual", BOOL_RESULT("OpSGreaterThanEqual %bool %a %b"), uint32_t(-2), 1, 0, Fold::NotTaken},
    {"ULessThan", BOOL_RESULT("OpULessThan %bool %a %b"), 1, 0xFFFFFFFF, 0, Fold::Taken},
    {"SLessThan", BOOL_RESULT("OpSLessThan %bool %a %b"), 1, 0xFFFFFFFF, 0, Fold::NotTaken},
    {"ULessThanEqual", BOOL_RESULT("OpULessThanEqual %bool %a %b"), 3, 2, 0, Fold::NotTaken},
    {"SLessThanEqual", BOOL_RESULT("OpSLessThanEqual %bool %a %b"), uint32_t(-1), uint32_t(-1), 0,
     Fold::Taken},
    {"LogicalOr", BOOL_RESULT("OpLogicalOr %bool %ta %tb"), 0, 4, 0, Fold::Taken},
    {"LogicalAnd", BOOL_RESULT("OpLogicalAnd %bool %ta %tb"), 0, 4, 0, Fold::NotTaken},
    {"LogicalEqual", BOOL_RESULT("OpLogicalEqual %bool %ta %tb"), 3, 4, 0, Fold::Taken},
    {"LogicalNotEqual", BOOL_RESULT("OpLogicalNotEqual %bool %ta %tb"), 3, 0, 0, Fold::Taken},
    {"LogicalNot", BOOL_RESULT("OpLogicalNot %bool %ta"), 0, 0, 0, Fold::Taken},
    {"UModIsNotFolded", INT_RESULT("OpUMod %uint %a %b"), 7, 4, 3, Fold::Unfolded},
    {"FloatsAreNotFolded", BOOL_RESULT("OpFOrdGreaterThan %bool %fx %fa"), 1, 0, 0, Fold::Unfolded},
};

void PrintTo(const Fold& fold, std::ostream* out) {
    *out << fold.name;
}

class Folding : public testing::TestWithParam<Fold> {};

TEST_P(Folding, DecidesTheBranch) {
    const Fold& fold = GetParam();
    const std::vector<uint32_t> module = assemble(foldModule(fold));
    const SpirvShader shader = parsed(module);
    // Both SpecIds are given even when the operation reads just one of them.
    const Specialised result = specialise(shader, {spec(0, fold.a), spec(1, fold.b)});
    ASSERT_TRUE(result.done) << result.errors;
    expectValidModule(result.words);
    // Not folding is no error: the run succeeds and the module stays valid, with the decision left
    // to run time.
    if (fold.outcome == Fold::Unfolded) {
        EXPECT_EQ(countOpcode(result.words, opBranchConditional), 1u);
        EXPECT_EQ(storedValues(result.words).size(), 2u);
        return;
    }
    EXPECT_EQ(countOpcode(result.words, opBranchConditional), 0u);
    const uint32_t stored = constantId(module, fold.outcome == Fold::Taken ? 0x3F800000 : 0x40000000);
    EXPECT_EQ(storedValues(result.words), std::vector<uint32_t>{stored});
}

// The case name becomes part of the test name, so names in the table must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(SpirvOptimizer, Folding, testing::ValuesIn(foldCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SpirvOptimizer, LeavesBranchesOnConstantsNotGiven) {
    const std::vector<uint32_t> module = assemble(foldModule(foldCases[0]));
    const SpirvShader shader = parsed(module);
    // Case 0 adds %a and %b, and %b gets no value. Its default of 0 in the module must not be used
    // for folding, so the branch and one OpSpecConstant remain. Whatever case stands first in the
    // table has to read %b.
    const Specialised result = specialise(shader, {spec(0, 0xFFFFFFFF)});
    ASSERT_TRUE(result.done) << result.errors;
    expectValidModule(result.words);
    EXPECT_EQ(countOpcode(result.words, opBranchConditional), 1u);
    EXPECT_EQ(countOpcode(result.words, opSpecConstant), 1u);
}

// Branches cut short by a damaged module: the optimiser must not read past them (ASan catches a read).
TEST(SpirvOptimizer, LeavesBranchesTooShortForTheirTargetsAlone) {
    for (const uint32_t opcode : {opBranchConditional, opSwitch}) {
        // A bare header with bound 3, enough for the type's ID 1 and the constant's ID 2.
        std::vector<uint32_t> module = {0x07230203, 0, 0x80110400, 3, 0};
        // An integer type and constant (the switch rewrite needs one), then the branch of one word.
        module.insert(module.end(), {(4u << 16) | 21, 1, 32, 0});
        module.insert(module.end(), {(4u << 16) | opConstant, 1, 2, 0});
        // Length 1 means no operands, and this is the module's last word, so reading a condition
        // or target would leave the buffer.
        module.push_back((1u << 16) | opcode);
        SpirvShader shader;
        std::string errors;
        ASSERT_TRUE(parse(shader, module, errors)) << errors;
        for (const bool optimize : {true, false}) {
            std::vector<uint8_t> output;
            const Lumara::SpirvSpecConstant constant{0, {1}};
            // The result is ignored on purpose: the run may succeed or fail, as long as it stays
            // within the module.
            Lumara::SpirvOptimizer::run(shader, &constant, 1, output, optimize);
        }
    }
}

} // namespace spirv_optimizer_test
