/*
 * Checks the tables that describe instructions as operations on operand kinds. The first test
 * sorts the instruction ids into groups: an id has one row across the four tables, or no row if it
 * is listed as handled by the translator or as refused. The other tests pin single rows whose
 * meaning is easy to get wrong, and the functions that map an operand kind to its float register
 * class and NaN check.
 */
#include "translator/instruction_tables.h"

#include <gtest/gtest.h>

#include <set>

namespace instruction_tables_test {

using namespace N64Vexil;
using I = InstrId;

// Counts the tables that hold a row for the id. A result of 2 would mean that two tables claim the
// same instruction, which the test below rejects just as it rejects a missing row.
int tables_with_row(InstrId id) {
    return (unary_op_table.find(id) ? 1 : 0) + (binary_op_table.find(id) ? 1 : 0) +
           (branch_op_table.find(id) ? 1 : 0) + (store_op_table.find(id) ? 1 : 0);
}

// Handled by the translator itself rather than through a table.
const std::set<InstrId> translator_cases{
    I::j,    I::b,    I::jal,   I::jr,      I::jalr,   I::mult, I::multu, I::dmult, I::dmultu, I::div,
    I::divu, I::ddiv, I::ddivu, I::syscall, I::break_, I::nop,  I::mfc0,  I::mtc0,  I::cfc1,   I::ctc1};

// Refused with "Unhandled instruction", including the pseudo forms the translation setup switches off.
const std::set<InstrId> refused{
    I::invalid,   I::ll,       I::pref,      I::lld,       I::sc,        I::scd,      I::cache,
    I::lwc2,      I::ldc2,     I::swc2,      I::sdc2,      I::movz,      I::movn,     I::sn64_div,
    I::sn64_divu, I::sync,     I::tge,       I::tgeu,      I::tlt,       I::tltu,     I::teq,
    I::tne,       I::tgei,     I::tgeiu,     I::tlti,      I::tltiu,     I::teqi,     I::tnei,
    I::dmfc0,     I::cfc0,     I::dmtc0,     I::ctc0,      I::bc0f,      I::bc0t,     I::bc0fl,
    I::bc0tl,     I::tlbr,     I::tlbwi,     I::tlbwr,     I::tlbp,      I::eret,     I::round_l_s,
    I::trunc_l_s, I::ceil_l_s, I::floor_l_s, I::round_l_d, I::trunc_l_d, I::ceil_l_d, I::floor_l_d,
    I::mfc2,      I::mtc2,     I::cfc2,      I::ctc2,      I::beqz,      I::bnez,     I::move,
    I::not_,      I::bal};

TEST(InstructionTables, EveryIdHasOneRowOrIsHandledElsewhere) {
    // The sizes add up to 35 + 92 + 20 + 10 = 157 rows. A new instruction therefore needs either a
    // row and a new size here, or an entry in one of the two sets above.
    EXPECT_EQ(unary_op_table.size(), 35u);
    EXPECT_EQ(binary_op_table.size(), 92u);
    EXPECT_EQ(branch_op_table.size(), 20u);
    EXPECT_EQ(store_op_table.size(), 10u);
    for (std::size_t n = 0; n < instr_id_count; ++n) {
        auto id = static_cast<InstrId>(n);
        // An id in either set must have no row at all, so moving an instruction into a table means
        // taking it out of its set.
        bool elsewhere = translator_cases.count(id) != 0 || refused.count(id) != 0;
        EXPECT_EQ(tables_with_row(id), elsewhere ? 0 : 1) << "id " << n;
    }
    // Rows looked up through find() are the rows of the table, keyed by their own id.
    for (const auto& row : binary_op_table.rows()) EXPECT_EQ(binary_op_table.find(row.id), &row.spec);
    // Values that name no instruction have to give a null pointer, both the count enumerator and a
    // number far beyond it.
    EXPECT_EQ(binary_op_table.find(InstrId::count), nullptr);
    EXPECT_EQ(binary_op_table.find(static_cast<InstrId>(0xFFFF)), nullptr);
}

TEST(InstructionTables, RowsThatDifferFromFullMipsSemantics) {
    // c.f and c.un write a constant 0 to the condition flag.
    for (InstrId id : {I::c_f_s, I::c_un_s, I::c_ngle_d, I::c_sf_d}) {
        // The float mode is still checked although the result does not depend on the operands; the
        // NaN check is left out.
        const BinaryOpSpec* row = binary_op_table.find(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->operation, BinaryOperation::always_false);
        EXPECT_EQ(row->output, OperandKind::fp_condition);
        EXPECT_TRUE(row->check_fr);
        EXPECT_FALSE(row->check_nan);
    }
    // sltiu: the sign-extended immediate, both sides unsigned 64-bit.
    const BinaryOpSpec* sltiu = binary_op_table.find(I::sltiu);
    ASSERT_NE(sltiu, nullptr);
    // With an immediate of -1 the right side becomes 0xFFFFFFFFFFFFFFFF, so any register value
    // except that one compares as less.
    EXPECT_EQ(sltiu->operation, BinaryOperation::less);
    EXPECT_EQ(sltiu->input_ops[0], UnaryOperation::to_u64);
    EXPECT_EQ(sltiu->inputs[1], OperandKind::imm_s16);
    // slt compares signed, sltu unsigned.
    EXPECT_EQ(binary_op_table.find(I::slt)->input_ops[0], UnaryOperation::to_s64);
    EXPECT_EQ(binary_op_table.find(I::sltu)->input_ops[1], UnaryOperation::to_u64);
    // sra shifts the whole 64-bit rt as signed; dsll32 adds 32 to its shift.
    EXPECT_EQ(binary_op_table.find(I::sra)->input_ops[0], UnaryOperation::to_s64);
    // The shift field holds 0 to 31, so the added 32 makes shifts of 32 to 63 reachable.
    EXPECT_EQ(binary_op_table.find(I::dsll32)->inputs[1], OperandKind::sa_plus_32);
    // add traps on nothing: it is addu.
    EXPECT_EQ(binary_op_table.find(I::add)->operation, binary_op_table.find(I::addu)->operation);
    // ldc1 checks the float mode, lwc1 does not.
    EXPECT_TRUE(binary_op_table.find(I::ldc1)->check_fr);
    EXPECT_FALSE(binary_op_table.find(I::lwc1)->check_fr);
    EXPECT_EQ(unary_op_table.find(I::mfc1)->operation, UnaryOperation::to_int32);
}

TEST(InstructionTables, BranchAndStoreRows) {
    const BranchOpSpec* bgezall = branch_op_table.find(I::bgezall);
    ASSERT_NE(bgezall, nullptr);
    // This one row sets both flags: the branch writes the return address, and being likely it runs
    // its delay slot only when taken.
    EXPECT_TRUE(bgezall->link);
    EXPECT_TRUE(bgezall->likely);
    EXPECT_EQ(bgezall->comparison, BinaryOperation::greater_eq);
    const BranchOpSpec* bc1t = branch_op_table.find(I::bc1t);
    ASSERT_NE(bc1t, nullptr);
    EXPECT_EQ(bc1t->inputs[0], OperandKind::fp_condition);
    // The branch is taken when the condition flag is set, which the row expresses as a comparison
    // for not equal.
    EXPECT_EQ(bc1t->comparison, BinaryOperation::not_equal);
    EXPECT_FALSE(bc1t->likely);
    EXPECT_EQ(store_op_table.find(I::sdc1)->kind, StoreKind::store_dc1);
    EXPECT_EQ(store_op_table.find(I::swc1)->value, OperandKind::ft_u32_low);
    // The numeric value of this store kind is pinned as well, so inserting another kind ahead of
    // it in the enumeration fails here.
    EXPECT_EQ(static_cast<uint32_t>(store_op_table.find(I::sb)->kind), 7u);
}

TEST(Vocabulary, FloatOperandClasses) {
    // The five views of fd, whether float, double or raw bits, belong to one class, because the
    // class depends on which register field is named and not on how its contents are read.
    for (OperandKind k : {OperandKind::fd, OperandKind::fd_double, OperandKind::fd_u32_low,
                          OperandKind::fd_u32_high, OperandKind::fd_u64}) {
        EXPECT_EQ(float_register_class(k), FloatRegisterClass::fd);
    }
    EXPECT_EQ(float_register_class(OperandKind::ft_u64), FloatRegisterClass::ft);
    EXPECT_EQ(float_register_class(OperandKind::rt), FloatRegisterClass::none);
    EXPECT_EQ(nan_check_kind(OperandKind::fs), NanCheckKind::single);
    EXPECT_EQ(nan_check_kind(OperandKind::ft_double), NanCheckKind::double_);
    // The raw-bit view of fs has no NaN check although fs itself has one: an integer view carries
    // no float value to test.
    EXPECT_EQ(nan_check_kind(OperandKind::fs_u32_low), NanCheckKind::none);
}

} // namespace instruction_tables_test
