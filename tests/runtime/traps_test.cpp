// The traps of translated code and the guest status register.
#include "runtime/host_table.h"
#include "runtime/mem_size_entry.h"
#include "runtime/status_register.h"
#include "runtime/traps.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>

namespace traps_test {

// The traps print on standard output; death tests only see standard error.
void stdout_to_stderr() {
    // Text still buffered must go to the old standard output; flushed after dup2, it would land in
    // standard error ahead of the trap's line and break the patterns that begin with ^.
    std::fflush(stdout);
    // Redirects the whole process, so it is called only inside EXPECT_EXIT, where the child
    // process ends soon after.
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

TEST(TrapsDeathTest, SwitchErrorsAndBreaksPrintTheirLineAndEndWithStatus1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const vexil_host_table& table = vexil::host_function_table();
    EXPECT_EXIT((stdout_to_stderr(), table.switch_error("func_80001000", 0x8000'1010u, 0x8010'0000u)),
                testing::ExitedWithCode(1),
                "^Switch-case out of bounds in func_80001000 at 0x80001010 for jump table at 0x80100000\n$");
    EXPECT_EXIT((stdout_to_stderr(), table.do_break(0x8000'2000u)), testing::ExitedWithCode(1),
                "^Encountered break at original vram 0x80002000\n$");
}

TEST(StatusRegister, OnlyTheFloatModeBitMayChange) {
    vexil_context ctx{};
    ctx.status = 0x2000'0001u;
    // With the mode bit clear, f_odd points at the second 32-bit word of f0. Writing 0x2400'0001
    // over 0x2000'0001 changes only 0x0400'0000, which sets fr_mode and moves f_odd to the low
    // word of f1.
    ctx.f_odd = reinterpret_cast<std::uint32_t*>(&ctx.f0) + 1;
    vexil::cop0_status_write(&ctx, 0x2400'0001u);
    EXPECT_EQ(ctx.status, 0x2400'0001u);
    EXPECT_EQ(ctx.fr_mode, 1);
    EXPECT_EQ(ctx.f_odd, &ctx.f1.u32l);
    EXPECT_EQ(vexil::cop0_status_read(&ctx), 0x2400'0001u);
    vexil::cop0_status_write(&ctx, 0x2400'0001u);
    EXPECT_EQ(ctx.f_odd, &ctx.f1.u32l);
    vexil::cop0_status_write(&ctx, 0x2000'0001u);
    EXPECT_EQ(ctx.fr_mode, 0);
    EXPECT_EQ(ctx.f_odd, reinterpret_cast<std::uint32_t*>(&ctx.f0) + 1);
    // A status with bit 31 set is read back sign-extended to 64 bits.
    ctx.status = 0x8000'0000u;
    EXPECT_EQ(vexil::cop0_status_read(&ctx), 0xFFFF'FFFF'8000'0000ull);

    vexil_context other{};
    vexil::osGetMemSize_vexil(nullptr, &other);
    EXPECT_EQ(other.r2, 0x80'0000u);
}

TEST(StatusRegisterDeathTest, AnyOtherChangedBitEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vexil_context ctx{};
    ctx.status = 0x2000'0001u;
    // This write changes two bits, 0x0400'0000 and 0x1; the message names only the one that may
    // not change.
    EXPECT_EXIT((stdout_to_stderr(), vexil::cop0_status_write(&ctx, 0x2400'0000u)),
                testing::ExitedWithCode(1), "^Unhandled status register bits changed: 0x00000001\n$");
}

} // namespace traps_test
