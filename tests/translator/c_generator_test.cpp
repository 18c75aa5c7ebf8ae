// Texts the C generator writes for single operations.
#include "translator/c_generator.h"
#include "translator/instruction_tables.h"
#include "translator/jump_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using namespace N64Vexil;

class CGeneratorText : public ::testing::Test {
protected:
    std::string take() {
        std::string text = out.str();
        out.str({});
        return text;
    }
    const BinaryOpSpec& binary(InstrId id) { return *binary_op_table.find(id); }
    const UnaryOpSpec& unary(InstrId id) { return *unary_op_table.find(id); }

    std::ostringstream out;
    CGenerator gen{out};
    InstrOperands o;
    Context context;
};

TEST_F(CGeneratorText, RegistersImmediatesAndFloatViews) {
    o.rs = 4;
    o.rt = 0;
    o.imm16 = 0xFFF0;
    gen.gen_binary_op(binary(InstrId::addiu), o);
    EXPECT_EQ(take(), "(void)(ADD32(ctx->r4, -0X10));\n"); // a write to register 0 keeps only the effects
    o.rt = 5;
    gen.gen_binary_op(binary(InstrId::ori), o);
    EXPECT_EQ(take(), "ctx->r5 = ctx->r4 | 0XFFF0;\n");
    gen.gen_binary_op(binary(InstrId::lw), o);
    EXPECT_EQ(take(), "ctx->r5 = MEM_W(ctx->r4, -0X10);\n");
    o.fs = 7;
    o.rt = 2;
    gen.gen_unary_op(unary(InstrId::mfc1), o);
    EXPECT_EQ(take(), "ctx->r2 = (int32_t)ctx->f_odd[(7 - 1) * 2];\n");
    o.fs = 6;
    gen.gen_unary_op(unary(InstrId::mfc1), o);
    EXPECT_EQ(take(), "ctx->r2 = (int32_t)ctx->f6.u32l;\n");
    gen.gen_call_lookup_register(0);
    EXPECT_EQ(take(), "LOOKUP_FUNC(0)(rdram, ctx);\n");
}

TEST_F(CGeneratorText, ComparisonsAndBranches) {
    o.rd = 3;
    o.rs = 4;
    o.rt = 5;
    gen.gen_binary_op(binary(InstrId::slt), o);
    EXPECT_EQ(take(), "ctx->r3 = SIGNED(ctx->r4) < SIGNED(ctx->r5) ? 1 : 0;\n");
    gen.gen_branch_open(*branch_op_table.find(InstrId::bltz), o);
    EXPECT_EQ(take(), "if (SIGNED(ctx->r4) < 0) {\n");
    gen.gen_branch_open(*branch_op_table.find(InstrId::bc1f), o);
    EXPECT_EQ(take(), "if (!c1cs) {\n");
    gen.gen_branch_open(*branch_op_table.find(InstrId::bc1t), o);
    EXPECT_EQ(take(), "if (c1cs) {\n");
    gen.gen_binary_op(binary(InstrId::srav), o);
    EXPECT_EQ(take(), "ctx->r3 = S32(SIGNED(ctx->r5) >> (ctx->r4 & 31));\n");
}

TEST_F(CGeneratorText, RelocationsAndStores) {
    o.rs = 29;
    o.rt = 4;
    o.reloc_type = 6;
    o.reloc_section = 3;
    o.reloc_offset = 0x20;
    o.reloc_as_reference = true;
    gen.gen_store(*store_op_table.find(InstrId::sw), o);
    EXPECT_EQ(take(), "MEM_W((int16_t)REF_RELOC_LO16(3, 0X20), ctx->r29) = ctx->r4;\n");
    o.reloc_type = 0;
    o.imm16 = 3;
    gen.gen_store(*store_op_table.find(InstrId::swl), o);
    EXPECT_EQ(take(), "do_swl(rdram, 0X3, ctx->r29, ctx->r4);\n");
    gen.gen_binary_op(binary(InstrId::lwl), o);
    EXPECT_EQ(take(), "ctx->r4 = do_lwl(rdram, ctx->r4, ctx->r29, 0X3);\n");
    o.reloc_type = 2;
    EXPECT_THROW(gen.gen_binary_op(binary(InstrId::addiu), o), std::runtime_error);
}

TEST_F(CGeneratorText, DivisionsAndConversionsUseHelpersWithDefinedResults) {
    gen.gen_mul_div(InstrId::div, 4, 5);
    EXPECT_EQ(take(), "DIV(S32(ctx->r4), S32(ctx->r5), &lo, &hi);\n");
    gen.gen_mul_div(InstrId::divu, 4, 0);
    EXPECT_EQ(take(), "DIVU(U32(ctx->r4), U32(0), &lo, &hi);\n");
    gen.gen_mul_div(InstrId::mult, 4, 5);
    EXPECT_EQ(
        take(),
        "result = S64(S32(ctx->r4)) * S64(S32(ctx->r5)); lo = S32(result >> 0); hi = S32(result >> 32);\n");
    gen.gen_mul_div(InstrId::addu, 4, 5);
    EXPECT_EQ(take(), "");
    o.fd = 2;
    o.fs = 4;
    gen.gen_unary_op(unary(InstrId::round_w_s), o);
    EXPECT_EQ(take(), "ctx->f2.u32l = ROUND_W_S(ctx->f4.fl);\n");
    gen.gen_unary_op(unary(InstrId::floor_w_d), o);
    EXPECT_EQ(take(), "ctx->f2.u32l = FLOOR_W_D(ctx->f4.d);\n");
}

TEST_F(CGeneratorText, FixedTexts) {
    gen.gen_function_start("f", 0);
    gen.gen_function_end();
    EXPECT_EQ(
        take(),
        "VEXIL_FUNC void f(uint8_t* rdram, vexil_context* ctx) {\n    uint64_t hi = 0, lo = 0, result = "
        "0;\n    int c1cs = 0;\n;}\n");
    gen.gen_cop0_status_write(4);
    gen.gen_nan_check(2, true);
    EXPECT_EQ(take(), "cop0_status_write(ctx, ctx->r4);NAN_CHECK(ctx->f2.d); ");
    gen.gen_break(0x80000010);
    gen.gen_syscall(0x80000010);
    EXPECT_EQ(take(), "do_break(2147483664);\nvexil_syscall_handler(rdram, ctx, 0x80000010);\n");
    JumpTableInfo table;
    table.jr_address = 0x80000020;
    gen.gen_jump_table_addend(table, 8);
    gen.gen_switch_open(context, table, 8);
    gen.gen_switch_case(0, "L_80000030");
    gen.gen_switch_default(0x80000020, 0x80001000);
    EXPECT_EQ(
        take(),
        "gpr jr_addend_80000020 = ctx->r8;\nswitch (jr_addend_80000020 >> 2) {\ncase 0: goto L_80000030; "
        "break;\ndefault: switch_error(__func__, 0x80000020, 0x80001000);\n");
    context.trace_mode = true;
    gen.gen_return(context, 0);
    EXPECT_EQ(take(), "TRACE_RETURN()\n    return;\n");
}

} // namespace
