// 64-bit integer and conversion routines that 32-bit guest code leaves to its library, with a defined
// result for every operand.
//
// Where the console's own routines have no result (their divide instruction is guarded by a break
// trap, and their float conversion by the invalid-operation trap), these give what the console's CPU
// leaves behind with the trap off:
// - division by zero: signed quotient -1 for a dividend >= 0 and +1 for a negative one, unsigned
//   quotient all ones, remainder the dividend;
// - INT64_MIN / -1: quotient INT64_MIN, remainder 0;
// - a float that is NaN, infinite or outside the signed 64-bit range truncates to INT64_MAX.
#pragma once

#include <cstdint>

namespace vexil::int64 {

std::int64_t divide(std::int64_t dividend, std::int64_t divisor);
std::uint64_t divide_unsigned(std::uint64_t dividend, std::uint64_t divisor);
std::uint64_t remainder_unsigned(std::uint64_t dividend, std::uint64_t divisor);
// The low 64 bits of the product; the same for signed and unsigned operands.
std::uint64_t multiply(std::uint64_t a, std::uint64_t b);

// Shift counts are taken modulo 64.
std::uint64_t shift_right_logical(std::uint64_t value, std::uint32_t count);
std::uint64_t shift_left(std::uint64_t value, std::uint32_t count);

double unsigned_to_double(std::uint64_t value);
float unsigned_to_float(std::uint64_t value);
float signed_to_float(std::int64_t value);
std::int64_t float_to_signed(float value);

} // namespace vexil::int64
