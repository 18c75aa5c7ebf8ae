/*
 * Compares the record layouts reported by C functions with those C++ sees here, since a difference
 * would make one side read the other's fields at wrong offsets.
 */
#include "vexil/host_table.h"

#include <gtest/gtest.h>

#include <cstddef>

extern "C" {
std::size_t vexil_context_size_in_c(void);
std::size_t vexil_context_fr_mode_offset_in_c(void);
std::size_t vexil_host_table_size_in_c(void);
}

namespace context_layout_test {

TEST(ContextLayout, CAndCppSeeTheSameRecords) {
    EXPECT_EQ(vexil_context_size_in_c(), 544u);
    EXPECT_EQ(vexil_context_size_in_c(), sizeof(vexil_context));
    EXPECT_EQ(vexil_context_fr_mode_offset_in_c(), offsetof(vexil_context, fr_mode));
    EXPECT_EQ(vexil_host_table_size_in_c(), sizeof(vexil_host_table));
}

TEST(ContextLayout, FloatSlotsExposeTheirLowHalfAsWordAndFloat) {
    vexil_context ctx{};
    ctx.f4.u64 = 0x1122'3344'3F80'0000ull;
    EXPECT_EQ(ctx.f4.u32l, 0x3F80'0000u);
    EXPECT_EQ(ctx.f4.fl, 1.0f);
    // Float slots are 8 bytes, so index (5 - 1) * 2 = 8 words moves 32 bytes on from 0x104, four
    // slots further.
    ctx.f_odd = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(&ctx) + 0x104);
    // Odd register 5 with the FR bit clear is the high half of f4.
    EXPECT_EQ(ctx.f_odd[(5 - 1) * 2], 0x1122'3344u);
}

} // namespace context_layout_test
