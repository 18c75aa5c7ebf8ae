/*
 * Checks how host functions read arguments from a guest register file and write results back, and
 * that each host thread has a list of register files of its own. The first two tests fill a
 * context by hand and compare registers; the last compares the test thread's list with a new
 * thread's.
 */
#include "runtime/guest_memory.h"
#include "runtime/host_args.h"
#include "runtime/thread_contexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace host_args_test {

TEST(HostArgs, ArgumentsAreTheLowHalvesOfTheirRegistersAndStackWordsFollowSp16) {
    std::uint8_t* rdram = vexil::reserve_guest_memory();
    ASSERT_NE(rdram, nullptr);
    vexil_context ctx{};
    // The upper halves hold sign bits or stray values that the readers must drop: r5 reads as 2
    // and r7 as 7.
    ctx.r4 = 0xFFFF'FFFF'8012'3456ull;
    ctx.r5 = 0x0000'0001'0000'0002ull;
    ctx.r6 = 0xFFu;
    ctx.r7 = 0x1'0000'0007ull;
    ctx.r29 = 0xFFFF'FFFF'8040'0000ull;
    // Stack argument n lies at sp + 4n, so index 4 is at 0x10, 5 at 0x14 and 6 at 0x18.
    vexil::guest::write_u32(rdram, 0x8040'0010u, 0x1111'1111u);
    vexil::guest::write_u32(rdram, 0x8040'0014u, 0x2222'2222u);
    vexil::guest::write_u32(rdram, 0x8040'0018u, 0x3333'3333u);

    EXPECT_EQ(vexil::get_arg0(rdram, &ctx), 0x8012'3456u);
    EXPECT_EQ(vexil::get_arg1(rdram, &ctx), 2u);
    EXPECT_EQ(vexil::get_arg2(rdram, &ctx), 0xFFu);
    EXPECT_EQ(vexil::get_arg3(rdram, &ctx), 7u);
    EXPECT_EQ(vexil::get_arg0_byte(rdram, &ctx), 0x56u);
    EXPECT_EQ(vexil::get_stack_arg(rdram, &ctx, 4), 0x1111'1111u);
    EXPECT_EQ(vexil::get_stack_arg(rdram, &ctx, 5), 0x2222'2222u);
    EXPECT_EQ(vexil::get_stack_arg(rdram, &ctx, 6), 0x3333'3333u);
    // The first register of a pair gives the upper word, the second the lower.
    EXPECT_EQ(vexil::get_arg_pair01(&ctx), 0x8012'3456'0000'0002ull);
    EXPECT_EQ(vexil::get_arg_pair23(&ctx), 0x0000'00FF'0000'0007ull);
    EXPECT_TRUE(vexil::release_guest_memory(rdram));
}

TEST(HostArgs, ResultsAreSignExtendedUnlessAskedOtherwise) {
    vexil_context ctx{};
    vexil::set_return(&ctx, -1);
    EXPECT_EQ(ctx.r2, 0xFFFF'FFFF'FFFF'FFFFull);
    vexil::set_return(&ctx, static_cast<std::int32_t>(0x8000'0001u));
    EXPECT_EQ(ctx.r2, 0xFFFF'FFFF'8000'0001ull);
    vexil::set_return_zero_extended(&ctx, 0x8000'0001u);
    EXPECT_EQ(ctx.r2, 0x0000'0000'8000'0001ull);
    // The upper word goes to r2 and the lower to r3, each sign-extended by itself: 0x80000000
    // fills its upper half with ones, 0x7FFFFFFF with zeros.
    vexil::set_return_u64(&ctx, 0x8000'0000'7FFF'FFFFull);
    EXPECT_EQ(ctx.r2, 0xFFFF'FFFF'8000'0000ull);
    EXPECT_EQ(ctx.r3, 0x0000'0000'7FFF'FFFFull);
    vexil::set_return_u64(&ctx, 0x0000'0001'FFFF'FFFEull);
    EXPECT_EQ(ctx.r2, 1u);
    EXPECT_EQ(ctx.r3, 0xFFFF'FFFF'FFFF'FFFEull);
}

TEST(ThreadContexts, EachHostThreadStartsWithOneZeroedRecordOfItsOwn) {
    vexil::thread_contexts().front().r2 = 5;
    vexil::thread_contexts().emplace_back();
    // Both start with values the checks reject, so they pass only if the new thread wrote them.
    std::size_t other_size = 0;
    std::uint64_t other_v0 = 1;
    std::thread([&] {
        other_size = vexil::thread_contexts().size();
        other_v0 = vexil::thread_contexts().front().r2;
    }).join();
    EXPECT_EQ(other_size, 1u);
    EXPECT_EQ(other_v0, 0u);
    EXPECT_EQ(vexil::thread_contexts().size(), 2u);
    EXPECT_EQ(vexil::thread_contexts().front().r2, 5u);
}

} // namespace host_args_test
