// MULT with registers that do not hold sign-extended words: the first register counts whole, the second
// with its low 35 bits sign-extended, and hi and lo are bits 32 to 63 and 0 to 31 of the product. Both
// generators must give the processor's answer; MULTU keeps taking both registers' low words only.
#include "machine.h"

#include <gtest/gtest.h>

namespace mult_rule_test {

using namespace live_test;
using N64Vexil::Context;
using N64Vexil::Generator;
using I = N64Vexil::InstrId;

// One multiplication: the full 64-bit inputs, and the full 64-bit hi and lo expected, each a
// 32-bit half of the product sign-extended.
struct MultCase {
    const char* name;
    I id;
    uint64_t rs;
    uint64_t rt;
    uint64_t hi;
    uint64_t lo;
};

// In the bit 34 row, the low 35 bits of rt are 0x400000001, which is -0x3FFFFFFFF once
// sign-extended. Times 2 this is 0xFFFFFFF800000002, so hi is 0xFFFFFFF8 sign-extended and lo is
// 2.
const MultCase cases[] = {
    {"sign-extended words give the 32 x 32 product", I::mult, 0xFFFFFFFF80000000ull, 0x7FFFFFFF,
     0xFFFFFFFFC0000000ull, 0xFFFFFFFF80000000ull},
    {"bit 32 of the first register reaches hi", I::mult, 0x0000000100000002ull, 3, 3, 6},
    {"a first register of a zero-extended word counts as positive", I::mult, 0x00000000FFFFFFFFull, 2, 1,
     0xFFFFFFFFFFFFFFFEull},
    {"bit 33 of the second register counts, bits from 35 up do not", I::mult, 1, 0x1000000200000003ull, 2, 3},
    {"bit 34 of the second register is its sign", I::mult, 2, 0x0000000400000001ull, 0xFFFFFFFFFFFFFFF8ull,
     2},
    {"MULTU takes the low words only", I::multu, 0x0000000100000002ull, 0xFFFFFFFF00000003ull, 0, 6},
};

class MultRule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<DualFunction> functions;
        // The order fixes the function indices the test uses: 0 for MULT, 1 for MULTU.
        for (const I id : {I::mult, I::multu}) {
            functions.push_back(
                {id == I::mult ? "mult_to_hi_lo" : "multu_to_hi_lo", [id](Generator& g, const Context& c) {
                     instruction(g, id, {.rs = 3, .rt = 4});
                     instruction(g, I::mfhi, {.rd = 5});
                     instruction(g, I::mflo, {.rd = 6});
                     g.gen_return(c, 0);
                 }});
        }
        module_ = new DualModule(std::move(functions), Context{}, "mult_rule");
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    static DualModule* module_;
};
DualModule* MultRule::module_ = nullptr;

TEST_F(MultRule, BothGeneratorsGiveTheProcessorsHiAndLo) {
    // Stops the test before any generated function is called if the module could not be built.
    ASSERT_EQ(module_->error(), "");
    Machine machine;
    for (const MultCase& row : cases) {
        const std::size_t function = row.id == I::mult ? 0 : 1;
        for (const bool live : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (live ? " (live)" : " (C)"));
            // Clears r5 and r6 as well, so the second generator cannot pass on results the first
            // one left behind.
            machine.reset();
            gpr(*machine.ctx, 3) = row.rs;
            gpr(*machine.ctx, 4) = row.rt;
            machine.run(live ? module_->live(function) : module_->c(function));
            EXPECT_EQ(gpr(*machine.ctx, 5), row.hi);
            EXPECT_EQ(gpr(*machine.ctx, 6), row.lo);
        }
    }
    // The recorded calls and the rounding mode are held outside the Machine, so they are put back
    // for whichever test runs next.
    machine.reset();
}

} // namespace mult_rule_test
