// The host condition under which an integer comparison of the operation vocabulary holds, for the
// comparisons that set a register and for the branches that test one.
#pragma once

#include "translator/operations.h"

#include <asmjit/x86.h>

namespace N64Vexil::live {

// equal, not_equal, less, less_eq, greater or greater_eq after a compare of the first input with the
// second; the ordered ones signed or unsigned.
inline asmjit::x86::CondCode comparison_condition(BinaryOperation comparison, bool is_signed) {
    using asmjit::x86::CondCode;
    switch (comparison) {
    case BinaryOperation::equal:
        return CondCode::kEqual;
    case BinaryOperation::not_equal:
        return CondCode::kNotEqual;
    case BinaryOperation::less:
        return is_signed ? CondCode::kSignedLT : CondCode::kUnsignedLT;
    case BinaryOperation::less_eq:
        return is_signed ? CondCode::kSignedLE : CondCode::kUnsignedLE;
    case BinaryOperation::greater:
        return is_signed ? CondCode::kSignedGT : CondCode::kUnsignedGT;
    default:
        return is_signed ? CondCode::kSignedGE : CondCode::kUnsignedGE;
    }
}

} // namespace N64Vexil::live
