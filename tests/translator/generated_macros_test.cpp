// The helpers the generated C calls where C itself has no defined result: division by zero and
// float-to-integer conversion of NaN and out-of-range values; and the unaligned access helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "vexil/generated_macros.h"

namespace generated_macros_test {

TEST(GeneratedMacros, DivisionByZeroHasTheDocumentedResult) {
    uint64_t lo = 0, hi = 0;
    DIV(7, 0, &lo, &hi);
    EXPECT_EQ(lo, ~uint64_t{0});
    EXPECT_EQ(hi, 7u);
    DIV(-7, 0, &lo, &hi);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, static_cast<uint64_t>(int64_t{-7}));
    DIV(INT32_MIN, -1, &lo, &hi);
    EXPECT_EQ(lo, static_cast<uint64_t>(int64_t{INT32_MIN}));
    EXPECT_EQ(hi, 0u);
    DIVU(0x80000000u, 0, &lo, &hi);
    EXPECT_EQ(lo, ~uint64_t{0});
    EXPECT_EQ(hi, 0xFFFFFFFF80000000ull); // the dividend's low word, sign-extended
    DDIV(INT64_MIN, -1, &lo, &hi);
    EXPECT_EQ(lo, static_cast<uint64_t>(INT64_MIN));
    EXPECT_EQ(hi, 0u);
    DDIV(-5, 0, &lo, &hi);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, static_cast<uint64_t>(int64_t{-5}));
    DDIVU(9, 0, &lo, &hi);
    EXPECT_EQ(lo, ~uint64_t{0});
    EXPECT_EQ(hi, 9u);
    DMULT(-1, 1, &lo, &hi);
    EXPECT_EQ(lo, ~uint64_t{0});
    EXPECT_EQ(hi, ~uint64_t{0});
}

TEST(GeneratedMacros, FloatToIntegerOfNanAndOutOfRangeIsTheLargestPositive) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(TRUNC_W_S(nan), INT32_MAX);
    EXPECT_EQ(TRUNC_W_D(-3e9), INT32_MAX);
    EXPECT_EQ(TRUNC_W_D(-2147483648.9), INT32_MIN);
    EXPECT_EQ(CVT_W_D(2147483647.6), INT32_MAX); // rounds to 2^31: out of range
    EXPECT_EQ(FLOOR_W_S(-1e10f), INT32_MAX);
    EXPECT_EQ(CEIL_L_D(inf), INT64_MAX);
    EXPECT_EQ(ROUND_L_D(-inf), INT64_MAX);
    EXPECT_EQ(TRUNC_L_D(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(ROUND_W_S(2.5f), 3);
    EXPECT_EQ(ROUND_W_D(-2.5), -3);
    EXPECT_EQ(CVT_W_S(2.5f), 2); // current rounding mode: to nearest, ties to even
}

TEST(GeneratedMacros, UnalignedWordAccessMergesBytes) {
    std::vector<uint8_t> memory(64);
    uint8_t* rdram = memory.data();
    // Guest 0x80000000.. holds the bytes 00 11 22 33 44 55 66 77 in guest order.
    MEM_W(0x80000000u, 0) = 0x00112233;
    MEM_W(0x80000004u, 0) = 0x44556677;
    EXPECT_EQ(MEM_BU(0x80000001u, 0), 0x11);
    EXPECT_EQ(MEM_HU(0x80000002u, 0), 0x2233);
    EXPECT_EQ(do_lwl(rdram, 0xAAAAAAAAAAAAAAAAull, 0x80000001u, 0), 0x112233AAull);
    EXPECT_EQ(do_lwr(rdram, 0xAAAAAAAAAAAAAAAAull, 0x80000004u, 0), 0xAAAAAAAAAAAAAA44ull);
    EXPECT_EQ(LD(0x80000000u, 0), 0x0011223344556677ull);
    do_swl(rdram, 2, 0x80000000u, 0xDDCCBBAA);
    EXPECT_EQ(MEM_WU(0x80000000u, 0), 0x0011DDCCu);
    // A base register counts by its low word, sign-extended, whatever its upper half holds.
    EXPECT_EQ(MEM_WU(0xFFFFFFFF80000008ull, -8), 0x0011DDCCu);
    EXPECT_EQ(MEM_BU(0x1234567880000008ull, -3), 0x55);
    EXPECT_EQ(MEM_HU(-8, 0x000000008000000Cull), 0x4455);
}

} // namespace generated_macros_test
