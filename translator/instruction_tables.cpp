/*
 * Pairs instruction ids with operation specs in four row arrays: one-input operations, two-input
 * operations, conditional branches and stores. Small constexpr builders keep the rows short,
 * slots_of turns each array into an index by id, and keys_unique makes the build fail if an id has
 * two rows. The exported tables hold no copies, only views of the rows and slots, so find goes
 * from id to slot to row. Ids such as jal, mult or move have no row in any of the four, and a
 * caller gets null for them from every table.
 */
#include "translator/instruction_tables.h"

namespace N64Vexil {

namespace {

using I = InstrId;
using K = OperandKind;
using U = UnaryOperation;
using B = BinaryOperation;
using S = StoreKind;

// The output kind comes before the input kind, as in assembly text. fr and nan are neighbouring
// bools, so exchanging them compiles without complaint.
constexpr OpRow<UnaryOpSpec> un(I id, U op, K out, K in, bool fr, bool nan) {
    return {id, {op, out, in, fr, nan}};
}

// Each input is written as a pair, the preparing operation followed by the operand it applies to.
// The spec groups them the other way, both operations and then both operands, so the arguments are
// regrouped here.
constexpr OpRow<BinaryOpSpec> bin(I id, B op, K out, U pre0, K in0, U pre1, K in1, bool fr, bool nan) {
    return {id, {op, out, {pre0, pre1}, {in0, in1}, fr, nan}};
}

// Only the first input can have a preparing operation. That is enough because the second is either
// K::zero or, for the equality tests, a plain rt.
constexpr OpRow<BranchOpSpec> branch(I id, B cmp, U pre0, K in0, K in1, bool link, bool likely) {
    return {id, {cmp, {pre0, U::none}, {in0, in1}, link, likely}};
}

// Short spellings that keep the flag columns of the rows below readable.
constexpr bool no = false;
constexpr bool yes = true;

// The operand kind says how the register bits are read, so it follows the format of the value and
// not just the register field: cvt_s_w takes fs_u32_low because its source is an integer word held
// in a float register, while cvt_w_s reads fs as a float and writes fd_u32_low. Plain moves use
// U::none. mfc1 is the exception and needs to_int32, since MIPS III sign-extends the word into the
// 64-bit general register: 0x80000000 becomes 0xFFFFFFFF80000000.
constexpr std::array unary_rows{
    un(I::lui, U::lui, K::rt, K::imm_u16, no, no),
    un(I::mthi, U::none, K::hi, K::rs, no, no),
    un(I::mtlo, U::none, K::lo, K::rs, no, no),
    un(I::mfhi, U::none, K::rd, K::hi, no, no),
    un(I::mflo, U::none, K::rd, K::lo, no, no),
    un(I::mtc1, U::none, K::fs_u32_low, K::rt, no, no),
    un(I::mfc1, U::to_int32, K::rt, K::fs_u32_low, no, no),
    un(I::dmtc1, U::none, K::fs_u64, K::rt, no, no),
    un(I::dmfc1, U::none, K::rt, K::fs_u64, no, no),
    un(I::mov_s, U::none, K::fd, K::fs, yes, no),
    un(I::mov_d, U::none, K::fd_double, K::fs_double, yes, no),
    un(I::neg_s, U::neg_float, K::fd, K::fs, yes, yes),
    un(I::neg_d, U::neg_double, K::fd_double, K::fs_double, yes, yes),
    un(I::abs_s, U::abs_float, K::fd, K::fs, yes, yes),
    un(I::abs_d, U::abs_double, K::fd_double, K::fs_double, yes, yes),
    un(I::sqrt_s, U::sqrt_float, K::fd, K::fs, yes, yes),
    un(I::sqrt_d, U::sqrt_double, K::fd_double, K::fs_double, yes, yes),
    un(I::cvt_s_w, U::cvt_s_from_w, K::fd, K::fs_u32_low, yes, no),
    un(I::cvt_w_s, U::cvt_w_from_s, K::fd_u32_low, K::fs, yes, no),
    un(I::cvt_d_w, U::cvt_d_from_w, K::fd_double, K::fs_u32_low, yes, no),
    un(I::cvt_w_d, U::cvt_w_from_d, K::fd_u32_low, K::fs_double, yes, no),
    un(I::cvt_d_s, U::cvt_d_from_s, K::fd_double, K::fs, yes, yes),
    un(I::cvt_s_d, U::cvt_s_from_d, K::fd, K::fs_double, yes, yes),
    un(I::cvt_d_l, U::cvt_d_from_l, K::fd_double, K::fs_u64, yes, no),
    un(I::cvt_l_d, U::cvt_l_from_d, K::fd_u64, K::fs_double, yes, yes),
    un(I::cvt_s_l, U::cvt_s_from_l, K::fd, K::fs_u64, yes, no),
    un(I::cvt_l_s, U::cvt_l_from_s, K::fd_u64, K::fs, yes, yes),
    un(I::trunc_w_s, U::trunc_w_from_s, K::fd_u32_low, K::fs, yes, no),
    un(I::trunc_w_d, U::trunc_w_from_d, K::fd_u32_low, K::fs_double, yes, no),
    un(I::round_w_s, U::round_w_from_s, K::fd_u32_low, K::fs, yes, no),
    un(I::round_w_d, U::round_w_from_d, K::fd_u32_low, K::fs_double, yes, no),
    un(I::ceil_w_s, U::ceil_w_from_s, K::fd_u32_low, K::fs, yes, no),
    un(I::ceil_w_d, U::ceil_w_from_d, K::fd_u32_low, K::fs_double, yes, no),
    un(I::floor_w_s, U::floor_w_from_s, K::fd_u32_low, K::fs, yes, no),
    un(I::floor_w_d, U::floor_w_from_d, K::fd_u32_low, K::fs_double, yes, no),
};

constexpr U none = U::none;

// Integer rows (gpr in, gpr out).
constexpr OpRow<BinaryOpSpec> r3(I id, B op) {
    // rs is the left operand, so subu gives rs - rt. negu fits the same layout because it is a
    // subtract whose rs is $zero, which yields 0 - rt.
    return bin(id, op, K::rd, none, K::rs, none, K::rt, no, no);
}
// Immediate forms write rt, not rd. The caller picks the extension: the bits 0xFFFF mean -1 as
// imm_s16 in addiu but 65535 as imm_u16 in ori.
constexpr OpRow<BinaryOpSpec> imm(I id, B op, K imm_kind) {
    return bin(id, op, K::rt, none, K::rs, none, imm_kind, no, no);
}
// The two inputs are the address parts, base and signed offset. The defaults suit the
// general-register loads; lwc1 and ldc1 override the output to reach a float register.
constexpr OpRow<BinaryOpSpec> load(I id, B op, K out = K::rt, bool fr = no) {
    return bin(id, op, out, none, K::rs, none, K::imm_s16, fr, no);
}
constexpr OpRow<BinaryOpSpec> fp3(I id, B op, bool is_double) {
    // All three operands switch together, so a row cannot mix single and double views of the
    // registers.
    K out = is_double ? K::fd_double : K::fd;
    K a = is_double ? K::fs_double : K::fs;
    K b = is_double ? K::ft_double : K::ft;
    return bin(id, op, out, none, a, none, b, yes, yes);
}
// The result goes to the float condition and not to a register. The bc1 rows in branch_rows read
// it back.
constexpr OpRow<BinaryOpSpec> cmp(I id, B op, bool is_double) {
    K a = is_double ? K::fs_double : K::fs;
    K b = is_double ? K::ft_double : K::ft;
    return bin(id, op, K::fp_condition, none, a, none, b, yes, no);
}

// Shifts and compares depend on the preparing operation. Variable shifts keep 5 bits of rs for
// word forms and 6 for doubleword forms, so an amount of 33 shifts by 1 in sllv but by 33 in
// dsllv. Immediate amounts need no mask, as sa is at most 31 and sa_plus_32 at most 63. Logical
// right shifts take an unsigned value so that zeros enter from the left, arithmetic ones a signed
// value so that the sign is repeated. slt and sltu share B::less and differ only in these
// conversions.
constexpr std::array binary_rows{
    r3(I::addu, B::add32),
    r3(I::add, B::add32),
    r3(I::negu, B::sub32),
    r3(I::subu, B::sub32),
    r3(I::sub, B::sub32),
    r3(I::daddu, B::add64),
    r3(I::dadd, B::add64),
    r3(I::dsubu, B::sub64),
    r3(I::dsub, B::sub64),
    imm(I::addi, B::add32, K::imm_s16),
    imm(I::addiu, B::add32, K::imm_s16),
    imm(I::daddi, B::add64, K::imm_s16),
    imm(I::daddiu, B::add64, K::imm_s16),
    r3(I::and_, B::bit_and),
    r3(I::or_, B::bit_or),
    r3(I::nor, B::bit_nor),
    r3(I::xor_, B::bit_xor),
    imm(I::andi, B::bit_and, K::imm_u16),
    imm(I::ori, B::bit_or, K::imm_u16),
    imm(I::xori, B::bit_xor, K::imm_u16),
    bin(I::sllv, B::sll32, K::rd, none, K::rt, U::mask5, K::rs, no, no),
    bin(I::dsllv, B::sll64, K::rd, none, K::rt, U::mask6, K::rs, no, no),
    bin(I::srlv, B::srl32, K::rd, U::to_u32, K::rt, U::mask5, K::rs, no, no),
    bin(I::dsrlv, B::srl64, K::rd, U::to_u64, K::rt, U::mask6, K::rs, no, no),
    bin(I::srav, B::sra32, K::rd, U::to_s64, K::rt, U::mask5, K::rs, no, no),
    bin(I::dsrav, B::sra64, K::rd, U::to_s64, K::rt, U::mask6, K::rs, no, no),
    bin(I::sll, B::sll32, K::rd, none, K::rt, none, K::sa, no, no),
    bin(I::dsll, B::sll64, K::rd, none, K::rt, none, K::sa, no, no),
    bin(I::dsll32, B::sll64, K::rd, none, K::rt, none, K::sa_plus_32, no, no),
    bin(I::srl, B::srl32, K::rd, U::to_u32, K::rt, none, K::sa, no, no),
    bin(I::dsrl, B::srl64, K::rd, U::to_u64, K::rt, none, K::sa, no, no),
    bin(I::dsrl32, B::srl64, K::rd, U::to_u64, K::rt, none, K::sa_plus_32, no, no),
    bin(I::sra, B::sra32, K::rd, U::to_s64, K::rt, none, K::sa, no, no),
    bin(I::dsra, B::sra64, K::rd, U::to_s64, K::rt, none, K::sa, no, no),
    bin(I::dsra32, B::sra64, K::rd, U::to_s64, K::rt, none, K::sa_plus_32, no, no),
    bin(I::slt, B::less, K::rd, U::to_s64, K::rs, U::to_s64, K::rt, no, no),
    bin(I::sltu, B::less, K::rd, U::to_u64, K::rs, U::to_u64, K::rt, no, no),
    bin(I::slti, B::less, K::rt, U::to_s64, K::rs, none, K::imm_s16, no, no),
    // The sign-extended immediate compared as an unsigned 64-bit value: 0xFFFF means 2^64 - 1.
    bin(I::sltiu, B::less, K::rt, U::to_u64, K::rs, none, K::imm_s16, no, no),
    fp3(I::add_s, B::add_float, false),
    fp3(I::add_d, B::add_double, true),
    fp3(I::sub_s, B::subtract_float, false),
    fp3(I::sub_d, B::subtract_double, true),
    fp3(I::mul_s, B::mul_float, false),
    fp3(I::mul_d, B::mul_double, true),
    fp3(I::div_s, B::div_float, false),
    fp3(I::div_d, B::div_double, true),
    // Unordered and signalling compares map to their ordered counterparts.
    cmp(I::c_f_s, B::always_false, false),
    cmp(I::c_sf_s, B::always_false, false),
    cmp(I::c_un_s, B::always_false, false),
    cmp(I::c_ngle_s, B::always_false, false),
    cmp(I::c_eq_s, B::equal_float, false),
    cmp(I::c_seq_s, B::equal_float, false),
    cmp(I::c_ueq_s, B::equal_float, false),
    cmp(I::c_ngl_s, B::equal_float, false),
    cmp(I::c_olt_s, B::less_float, false),
    cmp(I::c_lt_s, B::less_float, false),
    cmp(I::c_ult_s, B::less_float, false),
    cmp(I::c_nge_s, B::less_float, false),
    cmp(I::c_ole_s, B::less_eq_float, false),
    cmp(I::c_le_s, B::less_eq_float, false),
    cmp(I::c_ule_s, B::less_eq_float, false),
    cmp(I::c_ngt_s, B::less_eq_float, false),
    cmp(I::c_f_d, B::always_false, true),
    cmp(I::c_sf_d, B::always_false, true),
    cmp(I::c_un_d, B::always_false, true),
    cmp(I::c_ngle_d, B::always_false, true),
    cmp(I::c_eq_d, B::equal_double, true),
    cmp(I::c_seq_d, B::equal_double, true),
    cmp(I::c_ueq_d, B::equal_double, true),
    cmp(I::c_ngl_d, B::equal_double, true),
    cmp(I::c_olt_d, B::less_double, true),
    cmp(I::c_lt_d, B::less_double, true),
    cmp(I::c_ult_d, B::less_double, true),
    cmp(I::c_nge_d, B::less_double, true),
    cmp(I::c_ole_d, B::less_eq_double, true),
    cmp(I::c_le_d, B::less_eq_double, true),
    cmp(I::c_ule_d, B::less_eq_double, true),
    cmp(I::c_ngt_d, B::less_eq_double, true),
    load(I::ld, B::load_d),
    load(I::lw, B::load_w),
    load(I::lwu, B::load_wu),
    load(I::lh, B::load_h),
    load(I::lhu, B::load_hu),
    load(I::lb, B::load_b),
    load(I::lbu, B::load_bu),
    load(I::ldl, B::load_dl),
    load(I::ldr, B::load_dr),
    load(I::lwl, B::load_wl),
    load(I::lwr, B::load_wr),
    load(I::lwc1, B::load_w, K::ft_u32_low),
    load(I::ldc1, B::load_d, K::ft_u64, yes),
};

// Order tests against zero need to_s64: read as unsigned, a register holding -1 would be 2^64 - 1
// and bltz could not be taken. Equality gives the same answer either way, so beq and bne go
// without. bc1f is taken when the condition equals zero, bc1t when it does not. The last two
// columns are link and likely, and bgezall and bltzall set both.
constexpr std::array branch_rows{
    branch(I::beq, B::equal, none, K::rs, K::rt, no, no),
    branch(I::beql, B::equal, none, K::rs, K::rt, no, yes),
    branch(I::bne, B::not_equal, none, K::rs, K::rt, no, no),
    branch(I::bnel, B::not_equal, none, K::rs, K::rt, no, yes),
    branch(I::bgez, B::greater_eq, U::to_s64, K::rs, K::zero, no, no),
    branch(I::bgezl, B::greater_eq, U::to_s64, K::rs, K::zero, no, yes),
    branch(I::bgtz, B::greater, U::to_s64, K::rs, K::zero, no, no),
    branch(I::bgtzl, B::greater, U::to_s64, K::rs, K::zero, no, yes),
    branch(I::blez, B::less_eq, U::to_s64, K::rs, K::zero, no, no),
    branch(I::blezl, B::less_eq, U::to_s64, K::rs, K::zero, no, yes),
    branch(I::bltz, B::less, U::to_s64, K::rs, K::zero, no, no),
    branch(I::bltzl, B::less, U::to_s64, K::rs, K::zero, no, yes),
    branch(I::bgezal, B::greater_eq, U::to_s64, K::rs, K::zero, yes, no),
    branch(I::bgezall, B::greater_eq, U::to_s64, K::rs, K::zero, yes, yes),
    branch(I::bltzal, B::less, U::to_s64, K::rs, K::zero, yes, no),
    branch(I::bltzall, B::less, U::to_s64, K::rs, K::zero, yes, yes),
    branch(I::bc1f, B::equal, none, K::fp_condition, K::zero, no, no),
    branch(I::bc1fl, B::equal, none, K::fp_condition, K::zero, no, yes),
    branch(I::bc1t, B::not_equal, none, K::fp_condition, K::zero, no, no),
    branch(I::bc1tl, B::not_equal, none, K::fp_condition, K::zero, no, yes),
};

// A row names only the store kind and the value to write, not the address. swc1 takes the low 32
// bits of ft, sdc1 all 64.
constexpr std::array store_rows{
    OpRow<StoreOpSpec>{I::sd, {S::store_d, K::rt}},
    OpRow<StoreOpSpec>{I::sdl, {S::store_dl, K::rt}},
    OpRow<StoreOpSpec>{I::sdr, {S::store_dr, K::rt}},
    OpRow<StoreOpSpec>{I::sw, {S::store_w, K::rt}},
    OpRow<StoreOpSpec>{I::swl, {S::store_wl, K::rt}},
    OpRow<StoreOpSpec>{I::swr, {S::store_wr, K::rt}},
    OpRow<StoreOpSpec>{I::sh, {S::store_h, K::rt}},
    OpRow<StoreOpSpec>{I::sb, {S::store_b, K::rt}},
    OpRow<StoreOpSpec>{I::sdc1, {S::store_dc1, K::ft_u64}},
    OpRow<StoreOpSpec>{I::swc1, {S::store_wc1, K::ft_u32_low}},
};

// Adding or removing a row means changing the count here as well, so a row lost in an edit stops
// the build.
static_assert(unary_rows.size() == 35 && binary_rows.size() == 92 && branch_rows.size() == 20 &&
              store_rows.size() == 10);

// Builds the id -> row slot array; an id with two rows leaves the array unusable (caught below).
template <class Row, std::size_t N> constexpr OpTableSlots slots_of(const std::array<Row, N>& rows) {
    // Positions are stored plus one in a byte. With at most 254 rows the largest is 254, which
    // leaves 0 for "no row" and 0xFF for a duplicate.
    static_assert(N < 255);
    OpTableSlots slots{};
    for (std::size_t k = 0; k < N; ++k) {
        auto& slot = slots[static_cast<std::size_t>(rows[k].id)];
        // beql is the second branch row, k = 1, so its slot holds 2 and find reads row 2 - 1 = 1.
        // A repeated id finds its slot nonzero and turns it into 0xFF, which further repeats leave
        // as it is.
        slot = slot == 0 ? static_cast<uint8_t>(k + 1) : uint8_t{0xFF};
    }
    return slots;
}

// InstructionTable keeps a pointer to its slots, so these arrays need static storage; a temporary
// would leave it dangling.
constexpr OpTableSlots unary_slots = slots_of(unary_rows);
constexpr OpTableSlots binary_slots = slots_of(binary_rows);
constexpr OpTableSlots branch_slots = slots_of(branch_rows);
constexpr OpTableSlots store_slots = slots_of(store_rows);

// No id may be a key twice, in one table or across them.
constexpr bool keys_unique() {
    for (std::size_t id = 0; id < instr_id_count; ++id) {
        int tables = 0;
        for (const OpTableSlots* slots : {&unary_slots, &binary_slots, &branch_slots, &store_slots}) {
            // Tested apart from the sum below, where a duplicate inside one table would count as
            // just one row.
            if ((*slots)[id] == 0xFF) return false;
            tables += (*slots)[id] != 0 ? 1 : 0;
        }
        // With rows in two tables, the translation of an id would depend on which table is asked
        // first.
        if (tables > 1) return false;
    }
    return true;
}
// Failing here matters because find does not know the 0xFF mark and would take it for row 254.
static_assert(keys_unique(), "an instruction id has more than one row");

} // namespace

// constinit guarantees that the tables are ready before any dynamic initialiser runs, so code run
// before main can use them. The extern declarations in the header give these const objects
// external linkage.
constinit const InstructionTable<UnaryOpSpec> unary_op_table{unary_rows, unary_slots};
constinit const InstructionTable<BinaryOpSpec> binary_op_table{binary_rows, binary_slots};
constinit const InstructionTable<BranchOpSpec> branch_op_table{branch_rows, branch_slots};
constinit const InstructionTable<StoreOpSpec> store_op_table{store_rows, store_slots};

} // namespace N64Vexil
