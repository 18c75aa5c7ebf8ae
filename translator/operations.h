// The operation vocabulary shared by the instruction tables, the translator and the generators: what an
// operand names, the unary, binary and store operations, the table row records and the per-instruction
// operand record. The numeric values are fixed; generated code and tables depend on them.
#pragma once

#include <array>
#include <cstdint>

namespace N64Vexil {

enum class OperandKind : uint32_t {
    rd = 0,
    rs = 1,
    rt = 2,
    fd = 3,
    fs = 4,
    ft = 5,
    fd_double = 6,
    fs_double = 7,
    ft_double = 8,
    fd_u32_low = 9,
    fs_u32_low = 10,
    ft_u32_low = 11,
    fd_u32_high = 12,
    fs_u32_high = 13,
    ft_u32_high = 14,
    fd_u64 = 15,
    fs_u64 = 16,
    ft_u64 = 17,
    imm_u16 = 18,
    imm_s16 = 19,
    sa = 20,
    sa_plus_32 = 21,
    fp_condition = 22,
    hi = 23,
    lo = 24,
    zero = 25,
};

enum class UnaryOperation : uint32_t {
    none = 0,
    to_s32 = 1,
    to_u32 = 2,
    to_s64 = 3,
    to_u64 = 4,
    lui = 5,
    mask5 = 6,
    mask6 = 7,
    to_int32 = 8,
    neg_float = 9,
    neg_double = 10,
    abs_float = 11,
    abs_double = 12,
    sqrt_float = 13,
    sqrt_double = 14,
    cvt_s_from_w = 15,
    cvt_w_from_s = 16,
    cvt_d_from_w = 17,
    cvt_w_from_d = 18,
    cvt_d_from_s = 19,
    cvt_s_from_d = 20,
    cvt_d_from_l = 21,
    cvt_l_from_d = 22,
    cvt_s_from_l = 23,
    cvt_l_from_s = 24,
    trunc_w_from_s = 25,
    trunc_w_from_d = 26,
    trunc_l_from_s = 27,
    trunc_l_from_d = 28,
    round_w_from_s = 29,
    round_w_from_d = 30,
    round_l_from_s = 31,
    round_l_from_d = 32,
    ceil_w_from_s = 33,
    ceil_w_from_d = 34,
    ceil_l_from_s = 35,
    ceil_l_from_d = 36,
    floor_w_from_s = 37,
    floor_w_from_d = 38,
    floor_l_from_s = 39,
    floor_l_from_d = 40,
};

enum class BinaryOperation : uint32_t {
    add32 = 0,
    sub32 = 1,
    add64 = 2,
    sub64 = 3,
    add_float = 4,
    add_double = 5,
    subtract_float = 6,
    subtract_double = 7,
    mul_float = 8,
    mul_double = 9,
    div_float = 10,
    div_double = 11,
    bit_and = 12,
    bit_or = 13,
    bit_nor = 14,
    bit_xor = 15,
    sll32 = 16,
    sll64 = 17,
    srl32 = 18,
    srl64 = 19,
    sra32 = 20,
    sra64 = 21,
    equal = 22,
    not_equal = 23,
    less = 24,
    less_eq = 25,
    greater = 26,
    greater_eq = 27,
    equal_float = 28,
    less_float = 29,
    less_eq_float = 30,
    equal_double = 31,
    less_double = 32,
    less_eq_double = 33,
    load_d = 34,
    load_w = 35,
    load_wu = 36,
    load_h = 37,
    load_hu = 38,
    load_b = 39,
    load_bu = 40,
    load_dl = 41,
    load_dr = 42,
    load_wl = 43,
    load_wr = 44,
    always_true = 45,
    always_false = 46,
};

enum class StoreKind : uint32_t {
    store_d = 0,
    store_dl = 1,
    store_dr = 2,
    store_w = 3,
    store_wl = 4,
    store_wr = 5,
    store_h = 6,
    store_b = 7,
    store_dc1 = 8,
    store_wc1 = 9,
};

// output = operation(input)
struct UnaryOpSpec {
    UnaryOperation operation;
    OperandKind output;
    OperandKind input;
    bool check_fr;
    bool check_nan;
};

// output = operation(input_ops[0](inputs[0]), input_ops[1](inputs[1]))
struct BinaryOpSpec {
    BinaryOperation operation;
    OperandKind output;
    std::array<UnaryOperation, 2> input_ops;
    std::array<OperandKind, 2> inputs;
    bool check_fr;
    bool check_nan;
};

// Taken when comparison(input_ops[0](inputs[0]), input_ops[1](inputs[1])) is non-zero.
struct BranchOpSpec {
    BinaryOperation comparison;
    std::array<UnaryOperation, 2> input_ops;
    std::array<OperandKind, 2> inputs;
    bool link;   // the branch calls its target
    bool likely; // the delay slot runs only when the branch is taken
};

// Stores `value` at rs + the sign-extended immediate.
struct StoreOpSpec {
    StoreKind kind;
    OperandKind value;
};

// The fields of one instruction and its relocation, as every table-driven operation receives them.
struct InstrOperands {
    int32_t rd = 0;
    int32_t rs = 0;
    int32_t rt = 0;
    int32_t sa = 0;
    int32_t fd = 0;
    int32_t fs = 0;
    int32_t ft = 0;
    int32_t fcr = 0;
    uint16_t imm16 = 0;
    bool reloc_as_reference = false;
    uint8_t reloc_type = 0; // 0 none, 4 R_MIPS_26, 5 R_MIPS_HI16, 6 R_MIPS_LO16
    uint32_t reloc_section = 0;
    uint32_t reloc_offset = 0;
};

// Which float register field an operand reads, for the float-mode check.
enum class FloatRegisterClass { none, fd, fs, ft };

constexpr FloatRegisterClass float_register_class(OperandKind kind) {
    switch (kind) {
    case OperandKind::fd:
    case OperandKind::fd_double:
    case OperandKind::fd_u32_low:
    case OperandKind::fd_u32_high:
    case OperandKind::fd_u64:
        return FloatRegisterClass::fd;
    case OperandKind::fs:
    case OperandKind::fs_double:
    case OperandKind::fs_u32_low:
    case OperandKind::fs_u32_high:
    case OperandKind::fs_u64:
        return FloatRegisterClass::fs;
    case OperandKind::ft:
    case OperandKind::ft_double:
    case OperandKind::ft_u32_low:
    case OperandKind::ft_u32_high:
    case OperandKind::ft_u64:
        return FloatRegisterClass::ft;
    default:
        return FloatRegisterClass::none;
    }
}

// The float register number an operand of `kind` names in `operands`; -1 for a kind that names none.
constexpr int float_register_number(OperandKind kind, const InstrOperands& operands) {
    switch (float_register_class(kind)) {
    case FloatRegisterClass::fd:
        return operands.fd;
    case FloatRegisterClass::fs:
        return operands.fs;
    case FloatRegisterClass::ft:
        return operands.ft;
    case FloatRegisterClass::none:
        break;
    }
    return -1;
}

// What the NaN check looks at: single and double views only.
enum class NanCheckKind { none, single, double_ };

constexpr NanCheckKind nan_check_kind(OperandKind kind) {
    switch (kind) {
    case OperandKind::fd:
    case OperandKind::fs:
    case OperandKind::ft:
        return NanCheckKind::single;
    case OperandKind::fd_double:
    case OperandKind::fs_double:
    case OperandKind::ft_double:
        return NanCheckKind::double_;
    default:
        return NanCheckKind::none;
    }
}

} // namespace N64Vexil
