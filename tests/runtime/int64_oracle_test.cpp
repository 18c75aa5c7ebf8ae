// The host's 64-bit helpers against the MIPS C library's routines (__divdi3, __udivdi3, __umoddi3,
// __muldi3, __lshrdi3, __ashldi3, __floatundidf, __floatundisf, __floatdisf, __fixsfdi), whose results
// the build records by running a MIPS program under emulation.
#include "runtime/int64_ops.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace int64_oracle_test {

// The float's 32 bits are widened to 64 so they compare directly with a field read from the oracle
// file; 1.0f gives 0x3F800000. Comparing bits instead of values also tells -0 from +0 and catches
// a difference in the last bit of rounding.
std::uint64_t float_bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}
std::uint64_t double_bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

TEST(Int64Oracle, HelpersAgreeWithTheMipsLibraryOnTheOperandTable) {
#ifndef ZANTH_INT64_ORACLE
    // Without the recorded results there is nothing to compare with, so the test is skipped, not
    // failed, and the whole comparison below is compiled out.
    GTEST_SKIP()
        << "mips-linux-gnu-gcc or qemu-mips was missing at configure time (tools/setup.sh installs them)";
#else
    std::ifstream file(ZANTH_INT64_ORACLE);
    ASSERT_TRUE(file) << "no oracle output at " << ZANTH_INT64_ORACLE;
    using namespace vexil::int64;
    int pairs = 0, conversions = 0, shifts = 0, truncations = 0;
    std::string line;
    while (std::getline(file, line)) {
        // Each line is a kind followed by its operands and results. The hex setting stays on the
        // stream, so every number after the kind is read as hexadecimal.
        std::istringstream in(line);
        std::string kind;
        in >> kind >> std::hex;
        if (kind == "pair") {
            // Signed operands travel as their two's complement bits, so -1 arrives as
            // ffffffffffffffff. That would not fit a signed 64-bit read, hence the unsigned
            // variables and the casts around divide.
            std::uint64_t a, b, quotient, unsigned_quotient, unsigned_remainder, product;
            in >> a >> b >> quotient >> unsigned_quotient >> unsigned_remainder >> product;
            EXPECT_EQ(static_cast<std::uint64_t>(
                          divide(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b))),
                      quotient)
                << line;
            EXPECT_EQ(divide_unsigned(a, b), unsigned_quotient) << line;
            EXPECT_EQ(remainder_unsigned(a, b), unsigned_remainder) << line;
            EXPECT_EQ(multiply(a, b), product) << line;
            ++pairs;
        } else if (kind == "convert") {
            std::uint64_t a, as_double, as_unsigned_float, as_signed_float;
            in >> a >> as_double >> as_unsigned_float >> as_signed_float;
            EXPECT_EQ(double_bits(unsigned_to_double(a)), as_double) << line;
            EXPECT_EQ(float_bits(unsigned_to_float(a)), as_unsigned_float) << line;
            EXPECT_EQ(float_bits(signed_to_float(static_cast<std::int64_t>(a))), as_signed_float) << line;
            ++conversions;
        } else if (kind == "shift") {
            std::uint64_t a, count, right, left;
            in >> a >> count >> right >> left;
            EXPECT_EQ(shift_right_logical(a, static_cast<std::uint32_t>(count)), right) << line;
            EXPECT_EQ(shift_left(a, static_cast<std::uint32_t>(count)), left) << line;
            ++shifts;
        } else if (kind == "truncate") {
            std::uint64_t bits, result;
            in >> bits >> result;
            // The operand field holds a float's bit pattern, not its value, so it is narrowed to
            // 32 bits and reinterpreted.
            EXPECT_EQ(static_cast<std::uint64_t>(
                          float_to_signed(std::bit_cast<float>(static_cast<std::uint32_t>(bits)))),
                      result)
                << line;
            ++truncations;
        } else {
            ADD_FAILURE() << "unexpected oracle line: " << line;
        }
        // A missing or non-hexadecimal field leaves the stream failed. The test stops there, since
        // a damaged file makes the lines after it doubtful too.
        ASSERT_FALSE(in.fail()) << line;
    }
    // An empty file would get through the loop without a single comparison, so at least one line
    // of each kind is required.
    EXPECT_GT(pairs, 0);
    EXPECT_GT(conversions, 0);
    EXPECT_GT(shifts, 0);
    EXPECT_GT(truncations, 0);
#endif
}

// Where the library routines trap, the helpers give the console CPU's own results.
TEST(Int64Helpers, GiveDefinedResultsWhereTheLibraryWouldTrap) {
    using namespace vexil::int64;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Division by zero gives -1 for a dividend of zero or more and 1 for a negative one.
    EXPECT_EQ(divide(5, 0), -1);
    EXPECT_EQ(divide(0, 0), -1);
    EXPECT_EQ(divide(-5, 0), 1);
    // The true quotient, 2^63, is one more than the signed maximum, so the result wraps back to
    // the minimum.
    EXPECT_EQ(divide(min, -1), min);
    // Unsigned division by zero gives all ones as the quotient and the dividend itself as the
    // remainder.
    EXPECT_EQ(divide_unsigned(5, 0), ~std::uint64_t{0});
    EXPECT_EQ(remainder_unsigned(5, 0), 5u);
    // Just the low six bits of a count matter: 64 becomes 0 and leaves the value alone, while 127
    // becomes 63 and brings the top bit down to bit 0.
    EXPECT_EQ(shift_left(1, 64), 1u);
    EXPECT_EQ(shift_right_logical(0x8000'0000'0000'0000ull, 127), 1u);
    EXPECT_EQ(float_to_signed(std::numeric_limits<float>::quiet_NaN()), max);
    EXPECT_EQ(float_to_signed(std::numeric_limits<float>::infinity()), max);
    // Out-of-range input gives the maximum whatever its sign, so negative infinity does not turn
    // into the minimum.
    EXPECT_EQ(float_to_signed(-std::numeric_limits<float>::infinity()), max);
    // 2^63 is the first float past the signed range. -2^63 is exactly the minimum and still
    // converts, while -1.0e19 lies below it and gives the maximum.
    EXPECT_EQ(float_to_signed(9223372036854775808.0f), max);
    EXPECT_EQ(float_to_signed(-9223372036854775808.0f), min);
    EXPECT_EQ(float_to_signed(-1.0e19f), max);
}

} // namespace int64_oracle_test
