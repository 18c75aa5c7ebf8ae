/*
 * Computes 64-bit results without reaching the cases C++ leaves undefined: zero divisors, the one
 * overflowing quotient, oversized shift counts and unrepresentable floats are dealt with before
 * the plain operator or cast runs. The functions share no state, so they may be called in any
 * order and from any thread.
 */
#include "runtime/int64_ops.h"

#include <cmath>
#include <limits>

namespace vexil::int64 {

std::int64_t divide(std::int64_t dividend, std::int64_t divisor) {
    if (divisor == 0) return dividend < 0 ? 1 : -1;
    // Negating in unsigned arithmetic wraps, so INT64_MIN yields itself, while the signed division
    // would overflow.
    if (divisor == -1) return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(dividend));
    return dividend / divisor;
}

std::uint64_t divide_unsigned(std::uint64_t dividend, std::uint64_t divisor) {
    return divisor == 0 ? ~std::uint64_t{0} : dividend / divisor;
}

std::uint64_t remainder_unsigned(std::uint64_t dividend, std::uint64_t divisor) {
    return divisor == 0 ? dividend : dividend % divisor;
}

std::uint64_t multiply(std::uint64_t a, std::uint64_t b) {
    return a * b;
}

std::uint64_t shift_right_logical(std::uint64_t value, std::uint32_t count) {
    return value >> (count & 63);
}

std::uint64_t shift_left(std::uint64_t value, std::uint32_t count) {
    return value << (count & 63);
}

double unsigned_to_double(std::uint64_t value) {
    return static_cast<double>(value);
}

float unsigned_to_float(std::uint64_t value) {
    if ((value >> 63) == 0) return static_cast<float>(static_cast<std::int64_t>(value));
    // Halve with the low bit kept so the signed conversion still rounds as the full value would.
    const auto halved = static_cast<std::int64_t>((value >> 1) | (value & 1));
    // Doubling is exact, so rounding happens just once. For 2^63 + 2^39 + 1 the kept bit lifts the
    // half above the tie and the result is 2^63 + 2^40; without it the tie would round down to
    // 2^63.
    return static_cast<float>(halved) * 2.0f;
}

float signed_to_float(std::int64_t value) {
    return static_cast<float>(value);
}

std::int64_t float_to_signed(float value) {
    constexpr float limit = 9223372036854775808.0f; // 2^63
    // The bounds differ on purpose: -2^63 fits and is converted, 2^63 does not. The comparisons
    // also catch both infinities, but NaN fails every comparison and needs its own test.
    if (std::isnan(value) || value >= limit || value < -limit)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value);
}

} // namespace vexil::int64
