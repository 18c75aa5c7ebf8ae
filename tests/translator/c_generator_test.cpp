// Texts the C generator writes for single operations.
#include "mips_encode.h"

#include "translator/c_generator.h"
#include "translator/decoder_options.h"
#include "translator/instruction_tables.h"
#include "translator/jump_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace c_generator_test {

using namespace N64Vexil;

// Drives the C generator one operation at a time and compares the exact text it writes, then
// translates whole small functions and looks for the lines that matter. The fixture's generator
// writes into one string stream, and take() drains it, so each expectation sees what was written
// since the previous take(). Operands sit in one record that keeps its fields from step to step,
// so a later step in a test may rely on registers set earlier. Cases that need another register
// set build their own generator on the same stream.
class CGeneratorText : public ::testing::Test {
protected:
    // Emptying the stream is what keeps expectations apart: text left untaken would turn up at the
    // front of the next comparison.
    std::string take() {
        std::string text = out.str();
        out.str({});
        return text;
    }
    // The lookup result is dereferenced unchecked, so the id must be one this table holds. Loads
    // such as lw and lwl are found here too, as the cases below show.
    const BinaryOpSpec& binary(InstrId id) { return *binary_op_table.find(id); }
    const UnaryOpSpec& unary(InstrId id) { return *unary_op_table.find(id); }

    // Declared before gen, which is constructed with it: members are initialised in declaration
    // order.
    std::ostringstream out;
    // The registers the cases below name.
    CGenerator gen{out, 1u << 2 | 1u << 3 | 1u << 4 | 1u << 5 | 1u << 8 | 1u << 29};
    // Fields carry over between steps of one test, but not between tests, as GoogleTest builds a
    // new fixture for each.
    InstrOperands o;
    Context context;
};

// The operation decides how the same immediate is read: 0xFFF0 is sign-extended to -0x10 for addiu
// and lw, but stays 0xFFF0 for ori. The float register number decides the view: even register 6 is
// read from its own field, odd register 7 through f_odd at index (7 - 1) * 2 = 12.
TEST_F(CGeneratorText, RegistersImmediatesAndFloatViews) {
    o.rs = 4;
    o.rt = 0;
    o.imm16 = 0xFFF0;
    gen.gen_binary_op(binary(InstrId::addiu), o);
    EXPECT_EQ(take(), "(void)(ADD32(r4, -0X10));\n"); // a write to register 0 keeps only the effects
    o.rt = 5;
    gen.gen_binary_op(binary(InstrId::ori), o);
    EXPECT_EQ(take(), "r5 = r4 | 0XFFF0;\n");
    gen.gen_binary_op(binary(InstrId::lw), o);
    EXPECT_EQ(take(), "r5 = MEM_W(r4, -0X10);\n");
    o.fs = 7;
    o.rt = 2;
    gen.gen_unary_op(unary(InstrId::mfc1), o);
    EXPECT_EQ(take(), "r2 = (int32_t)ctx->f_odd[(7 - 1) * 2];\n");
    o.fs = 6;
    gen.gen_unary_op(unary(InstrId::mfc1), o);
    EXPECT_EQ(take(), "r2 = (int32_t)ctx->f6.u32l;\n");
    // Register 0 is written as the constant 0 and needs no local, so even a generator with an
    // empty register mask accepts it. With no locals there is nothing to store before the call or
    // to load after it.
    CGenerator{out, 0}.gen_call_lookup_register(0);
    EXPECT_EQ(take(), "LOOKUP_FUNC(0)(rdram, ctx);\n");
}

TEST_F(CGeneratorText, ComparisonsAndBranches) {
    o.rd = 3;
    o.rs = 4;
    o.rt = 5;
    gen.gen_binary_op(binary(InstrId::slt), o);
    EXPECT_EQ(take(), "r3 = SIGNED(r4) < SIGNED(r5) ? 1 : 0;\n");
    // Only the condition and the opening brace are written; the body and the closing brace come
    // from later calls, so the text here is unbalanced on purpose.
    gen.gen_branch_open(*branch_op_table.find(InstrId::bltz), o);
    EXPECT_EQ(take(), "if (SIGNED(r4) < 0) {\n");
    gen.gen_branch_open(*branch_op_table.find(InstrId::bc1f), o);
    EXPECT_EQ(take(), "if (!c1cs) {\n");
    gen.gen_branch_open(*branch_op_table.find(InstrId::bc1t), o);
    EXPECT_EQ(take(), "if (c1cs) {\n");
    // The shift amount is the low five bits of rs, so an r4 of 33 shifts by 1. Note the operand
    // order: the value shifted is rt, the amount is rs.
    gen.gen_binary_op(binary(InstrId::srav), o);
    EXPECT_EQ(take(), "r3 = S32(SIGNED(r5) >> (r4 & 31));\n");
}

// A relocated immediate is written as a macro over section and offset, so the number in imm16 does
// not appear in the text.
TEST_F(CGeneratorText, RelocationsAndStores) {
    o.rs = 29;
    o.rt = 4;
    o.reloc_type = 6;
    o.reloc_section = 3;
    o.reloc_offset = 0x20;
    o.reloc_as_reference = true;
    gen.gen_store(*store_op_table.find(InstrId::sw), o);
    EXPECT_EQ(take(), "MEM_W((int16_t)REF_RELOC_LO16(3, 0X20), r29) = r4;\n");
    // Type 0 alone switches the relocation off: section, offset and the reference flag are still
    // set from the step above, yet the plain immediate 3 is written.
    o.reloc_type = 0;
    o.imm16 = 3;
    gen.gen_store(*store_op_table.find(InstrId::swl), o);
    EXPECT_EQ(take(), "do_swl(rdram, 0X3, r29, r4);\n");
    // The old r4 is passed in as well as assigned, because an unaligned load replaces only some
    // bytes of the register and must keep the rest.
    gen.gen_binary_op(binary(InstrId::lwl), o);
    EXPECT_EQ(take(), "r4 = do_lwl(rdram, r4, r29, 0X3);\n");
    // A relocation type that cannot be written as this immediate must throw, or a wrong constant
    // would go unnoticed into the output.
    o.reloc_type = 2;
    EXPECT_THROW(gen.gen_binary_op(binary(InstrId::addiu), o), std::runtime_error);
}

// Division goes through helpers because C leaves a zero divisor, and the lowest int divided by -1,
// undefined, while guest code may do either. The divu case has register 0 as its divisor and is
// still written as an ordinary call.
TEST_F(CGeneratorText, DivisionsAndConversionsUseHelpersWithDefinedResults) {
    gen.gen_mul_div(InstrId::div, 4, 5);
    EXPECT_EQ(take(), "DIV(S32(r4), S32(r5), &lo, &hi);\n");
    gen.gen_mul_div(InstrId::divu, 4, 0);
    EXPECT_EQ(take(), "DIVU(U32(r4), U32(0), &lo, &hi);\n");
    // The operands are widened before they are multiplied, so the upper half survives: 0x10000
    // times 0x10000 is 0x100000000, which gives lo 0 and hi 1.
    gen.gen_mul_div(InstrId::mult, 4, 5);
    EXPECT_EQ(take(),
              "result = S64(S32(r4)) * S64(S32(r5)); lo = S32(result >> 0); hi = S32(result >> 32);\n");
    // An id that is neither a multiplication nor a division writes nothing and does not throw.
    gen.gen_mul_div(InstrId::addu, 4, 5);
    EXPECT_EQ(take(), "");
    o.fd = 2;
    o.fs = 4;
    // The source view follows the operand format, fl for single and d for double, while the
    // integer result goes into the 32-bit view of fd in both cases.
    gen.gen_unary_op(unary(InstrId::round_w_s), o);
    EXPECT_EQ(take(), "ctx->f2.u32l = ROUND_W_S(ctx->f4.fl);\n");
    gen.gen_unary_op(unary(InstrId::floor_w_d), o);
    EXPECT_EQ(take(), "ctx->f2.u32l = FLOOR_W_D(ctx->f4.d);\n");
}

TEST_F(CGeneratorText, FixedTexts) {
    // With an empty mask the function has no register declarations at its start and no stores at
    // its end. The semicolon before the closing brace gives a label at the very end a statement to
    // stand on, which C required before C23.
    CGenerator no_registers{out, 0};
    no_registers.gen_function_start("f", 0);
    no_registers.gen_function_end();
    EXPECT_EQ(
        take(),
        "VEXIL_FUNC void f(uint8_t* restrict rdram, vexil_context* ctx) {\n    uint64_t hi = 0, lo = 0, "
        "result = 0;\n    int c1cs = 0;\n;}\n");
    gen.gen_cop0_status_write(4);
    gen.gen_nan_check(2, true);
    EXPECT_EQ(take(), "cop0_status_write(ctx, r4);NAN_CHECK(ctx->f2.d); ");
    // The two addresses are written differently: do_break gets 0x80000010 in decimal, 2147483664,
    // the syscall handler gets it in hex.
    no_registers.gen_break(0x80000010);
    no_registers.gen_syscall(0x80000010);
    EXPECT_EQ(take(), "do_break(2147483664);\nvexil_syscall_handler(rdram, ctx, 0x80000010);\n");
    // The addend is copied into a variable named after the jump's address, and the switch reads
    // that copy, so a later change of r8 does not reach it. Table entries are four bytes wide,
    // hence the shift by 2: an addend of 8 selects case 2.
    JumpTableInfo table;
    table.jr_address = 0x80000020;
    gen.gen_jump_table_addend(table, 8);
    gen.gen_switch_open(context, table, 8);
    gen.gen_switch_case(0, "L_80000030");
    gen.gen_switch_default(0x80000020, 0x80001000);
    EXPECT_EQ(take(),
              "gpr jr_addend_80000020 = r8;\nswitch (jr_addend_80000020 >> 2) {\ncase 0: goto L_80000030; "
              "break;\ndefault: switch_error(__func__, 0x80000020, 0x80001000);\n");
    context.trace_mode = true;
    no_registers.gen_return(context, 0);
    EXPECT_EQ(take(), "TRACE_RETURN()\n    return;\n");
}

// Registers live in locals: loaded at the start, stored before and loaded after every call, stored at every
// way out of the function.
TEST_F(CGeneratorText, RegistersAreLocalsWrittenBackAroundCallsAndExits) {
    CGenerator locals{out, 1u << 4 | 1u << 29 | 1u << 31};
    const std::string stores = "ctx->r4 = r4; ctx->r29 = r29; ctx->r31 = r31;";
    const std::string loads = "r4 = ctx->r4; r29 = ctx->r29; r31 = ctx->r31;";
    locals.gen_function_start("f", 0);
    EXPECT_EQ(
        take(),
        "VEXIL_FUNC void f(uint8_t* restrict rdram, vexil_context* ctx) {\n    uint64_t hi = 0, lo = 0, "
        "result = 0;\n    int c1cs = 0;\n    gpr r4 = ctx->r4, r29 = ctx->r29, r31 = ctx->r31;\n");
    // The callee sees registers only through the context, so locals go out before the call and
    // come back after it. The lookup itself can still use the local r4.
    locals.gen_call_lookup_register(4);
    EXPECT_EQ(take(), stores + "\n    LOOKUP_FUNC(r4)(rdram, ctx);\n    " + loads + "\n");
    locals.gen_call_by_name("g");
    EXPECT_EQ(take(), stores + "\n    g(rdram, ctx);\n    " + loads + "\n");
    locals.gen_syscall(0x80000010);
    EXPECT_EQ(take(), stores + "\n    vexil_syscall_handler(rdram, ctx, 0x80000010);\n    " + loads + "\n");
    locals.gen_trigger_event(2);
    EXPECT_EQ(take(),
              stores + "\n    vexil_trigger_event(rdram, ctx, base_event_index + 2);\n    " + loads + "\n");
    // Nothing is loaded after a return, as the locals end with it.
    locals.gen_return(context, 0);
    EXPECT_EQ(take(), stores + "\n    return;\n");
    // The end of the function stores again because control may fall through to it without passing
    // a return.
    locals.gen_function_end();
    EXPECT_EQ(take(), "    " + stores + "\n;}\n");
    // r5 is not in the mask and so has no local; throwing avoids C text that names an undeclared
    // variable.
    EXPECT_THROW(locals.gen_call_lookup_register(5), std::runtime_error);
}

// A function of words: 32-bit locals, signed views taken of the word itself, and stored back
// sign-extended only where they may differ from the context: after a write since the last call, at a guest
// label (reached from anywhere), and at a bookkeeping label with what its gotos and the branch not taken
// bring. Writing a register outside the written ones is refused, as it would be lost.
TEST_F(CGeneratorText, WordRegistersStoreWhatTheyChangedSignExtended) {
    // The first mask names the registers that get locals, the second those the function may write,
    // and the flag selects 32-bit locals. r5 is thus loaded but can never need a store.
    CGenerator words{out, FunctionRegisters{1u << 4 | 1u << 5 | 1u << 29, 1u << 4 | 1u << 29, true}};
    words.gen_function_start("f", 0);
    EXPECT_EQ(
        take(),
        "VEXIL_FUNC void f(uint8_t* restrict rdram, vexil_context* ctx) {\n    uint64_t hi = 0, lo = 0, "
        "result = 0;\n    int c1cs = 0;\n    uint32_t r4 = ctx->r4, r5 = ctx->r5, r29 = ctx->r29;\n");
    const std::string loads = "\n    r4 = ctx->r4; r5 = ctx->r5; r29 = ctx->r29;\n";
    // Nothing has been written since the start, so the call needs no stores, but all three locals
    // are loaded again.
    words.gen_call_by_name("g");
    EXPECT_EQ(take(), "g(rdram, ctx);" + loads);
    o.rd = 4;
    o.rs = 5;
    o.rt = 29;
    o.sa = 3;
    words.gen_binary_op(binary(InstrId::slt), o);
    EXPECT_EQ(take(), "r4 = S32(r5) < S32(r29) ? 1 : 0;\n");
    words.gen_binary_op(binary(InstrId::sra), o);
    EXPECT_EQ(take(), "r4 = S32(S32(r29) >> 3);\n");
    // Only r4 was written since the last call; r29 may be written but was not, so it is left out.
    // The loads after the call make every local match the context again.
    words.gen_call_by_name("g");
    EXPECT_EQ(take(), "ctx->r4 = S32(r4);\n    g(rdram, ctx);" + loads);

    // bgezal's shape: the delay slot and the call in the branch; r4, changed before it, stays changed on
    // the way not taken.
    words.gen_binary_op(binary(InstrId::slt), o);
    InstrOperands zero;
    words.gen_branch_open(*branch_op_table.find(InstrId::bgezal), zero);
    // This writes rt, which is r29, inside the branch only. The call that follows stores it, so
    // the goto leaves with nothing pending.
    words.gen_binary_op(binary(InstrId::addiu), o);
    words.gen_call_by_name("g");
    words.gen_goto("after_0");
    words.gen_branch_close();
    // The branch's text is dropped; what matters is which registers it leaves marked as changed
    // for the steps below.
    take();
    words.gen_return(context, 0);
    EXPECT_EQ(take(), "ctx->r4 = S32(r4);\n    return;\n");
    words.gen_label("after_0");
    words.gen_call_by_name("g");
    EXPECT_EQ(take(), "after_0:\nctx->r4 = S32(r4);\n    g(rdram, ctx);" + loads);
    // Any path may arrive at a guest label, so both writable registers count as changed, although
    // the call just before has reloaded them.
    words.gen_label("L_80000040");
    words.gen_function_end();
    EXPECT_EQ(take(), "L_80000040:\n    ctx->r4 = S32(r4); ctx->r29 = S32(r29);\n;}\n");
    EXPECT_THROW(words.gen_goto("after_0"), std::runtime_error); // bookkeeping labels lie ahead

    // r5 is named but not in the written mask, so an instruction with it as destination must
    // throw.
    o.rd = 5;
    EXPECT_THROW(words.gen_binary_op(binary(InstrId::addu), o), std::runtime_error);
}

// A translated function names as locals exactly the registers its instructions name.
TEST(CGeneratorFunction, LocalsAreTheRegistersTheInstructionsName) {
    using namespace mips;
    // The decoder's pseudo forms are process-wide, so they are set here and not taken from
    // whichever test ran before.
    configure_decoder_for_translation();
    constexpr int v0 = 2, a0 = 4, t0 = 8, sp = 29, ra = 31;
    ModuleBuilder module;
    // The jal target has to be the address of g. The eight words of f take 0x20 bytes, so adding
    // or removing one can move g and call for a new target. The or_ sits in the delay slot of jal,
    // which is why a0 counts as changed before the call.
    module.function("f", {addiu(sp, sp, -8), sw(ra, 4, sp), jal(0x80000420), or_(a0, t0, 0), lw(ra, 4, sp),
                          jr(ra), addiu(sp, sp, 8), nop});
    module.function("g", {jr(ra), addu(v0, a0, a0)});
    const Context& context = module.finish();
    EXPECT_EQ(named_registers(context.functions[0]), 1u << a0 | 1u << t0 | 1u << sp | 1u << ra);
    std::ostringstream text;
    std::vector<std::vector<uint32_t>> statics(1);
    ASSERT_TRUE(translate_function_to_c(context, 0, text, statics));
    const std::string c = text.str();
    EXPECT_NE(c.find("    uint32_t r4 = ctx->r4, r8 = ctx->r8, r29 = ctx->r29, r31 = ctx->r31;\n"),
              std::string::npos)
        << c;
    // Before the call only a0 and sp have changed; t0 is only read: the context keeps its value, whatever
    // width it has.
    EXPECT_NE(c.find("ctx->r4 = S32(r4); ctx->r29 = S32(r29);\n    g(rdram, ctx);\n    "
                     "r4 = ctx->r4; r8 = ctx->r8; r29 = ctx->r29; r31 = ctx->r31;\n"),
              std::string::npos)
        << c;
    EXPECT_EQ(c.find("r2 ="), std::string::npos) << c; // v0 is only named by g
}

// One 64-bit instruction anywhere keeps every register of the function at 64 bits.
TEST(CGeneratorFunction, FunctionsWithDoublewordInstructionsKeepSixtyFourBitRegisters) {
    using namespace mips;
    configure_decoder_for_translation();
    constexpr int v0 = 2, a0 = 4, a1 = 5, ra = 31;
    ModuleBuilder module;
    module.function("words", {addu(v0, a0, a1), jr(ra), sw(v0, 0, a0)});
    // This differs from the function above only in the last delay slot, so the 64-bit instruction
    // comes after the addu it affects.
    module.function("doublewords", {addu(v0, a0, a1), jr(ra), dsll32(v0, v0, 0)});
    const Context& context = module.finish();
    const FunctionRegisters words = function_registers(context.functions[0]);
    EXPECT_TRUE(words.words);
    // A store reads its registers, so sw adds nothing to the written mask, nor does jr; v0 is
    // there because of addu.
    EXPECT_EQ(words.written, 1u << v0);
    const FunctionRegisters doublewords = function_registers(context.functions[1]);
    EXPECT_FALSE(doublewords.words);
    EXPECT_EQ(doublewords.written, 1u << v0);
    std::ostringstream text;
    std::vector<std::vector<uint32_t>> statics(1);
    ASSERT_TRUE(translate_function_to_c(context, 1, text, statics));
    EXPECT_NE(text.str().find("    gpr r2 = ctx->r2, r4 = ctx->r4, r5 = ctx->r5, r31 = ctx->r31;\n"),
              std::string::npos)
        << text.str();
}

} // namespace c_generator_test
