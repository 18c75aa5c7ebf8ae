/*
 * Checks the signal processor's lookup tables and the way a task is handed to a microcode
 * function. The fixture writes a task record and a byte pattern into guest memory and installs a
 * selector that knows only type 2. run_task then fills data memory and calls the fake microcode,
 * which records its ucode argument in seen_ucode and returns exit_reason. Both are shared by the
 * tests, so SetUp sets exit_reason back to 1, the value that counts as success.
 */
#include "guest_scenario.h"
#include "runtime/guest_memory.h"
#include "runtime/rsp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rsp_test {

TEST(RspTables, HoldTheReciprocalAndInverseSquareRootValues) {
    // The tables are read only after this call.
    vexil::rsp::init();
    const auto& reciprocal = vexil::rsp::reciprocal_table();
    EXPECT_EQ(reciprocal[0], 0xFFFF);
    EXPECT_EQ(reciprocal[1], 0xFF00);
    EXPECT_EQ(reciprocal[2], 0xFE01);
    EXPECT_EQ(reciprocal[3], 0xFD04);
    EXPECT_EQ(reciprocal[509], 0x00C0);
    EXPECT_EQ(reciprocal[510], 0x0080);
    EXPECT_EQ(reciprocal[511], 0x0040);
    const auto& inverse_sqrt = vexil::rsp::inverse_sqrt_table();
    EXPECT_EQ(inverse_sqrt[0], 0x6A09);
    EXPECT_EQ(inverse_sqrt[1], 0xFFFF);
    EXPECT_EQ(inverse_sqrt[2], 0x6955);
    EXPECT_EQ(inverse_sqrt[3], 0xFF00);
    // Every entry is the floor search's answer: k - 1 is below the bound, k reaches it.
    for (std::uint64_t i = 0; i < vexil::rsp::table_size; ++i) {
        const std::uint64_t a = (i | 0x200) >> (i & 1);
        // The search starts below every answer and counts up. For i = 0, a is 512 and k stops at
        // 185364; 185363 >> 1 is 0x16A09, stored as 0x6A09.
        std::uint64_t k = 0x20001;
        while (a * k * k < (1ull << 44)) ++k;
        EXPECT_EQ(inverse_sqrt[i], static_cast<std::uint16_t>((k - 1) >> 1)) << i;
    }
}

// The microcode the fake selector hands out, and what it saw.
std::uint32_t exit_reason = 1;
std::uint32_t seen_ucode = 0;
std::uint32_t fake_microcode(std::uint8_t*, std::uint32_t ucode) {
    seen_ucode = ucode;
    return exit_reason;
}
// A null result stands for a task type without microcode, which run_task reports as a failure.
drovik::rsp::microcode_t select_audio(const OSTask* task) {
    return task->type == 2 ? &fake_microcode : nullptr;
}

class RspTask : public ::testing::Test {
protected:
    void SetUp() override {
        vexil::rsp::set_ucode_selector(&select_audio);
        exit_reason = 1;
        task = reinterpret_cast<OSTask*>(rdram + vexil::guest::offset(task_address));
        std::memset(task, 0, sizeof *task);
        task->type = 2;
        task->ucode = 0x8004'0000u;
        // Top byte and low three bits are dropped: the data comes from 0x80230000.
        task->ucode_data = 0xA423'0007u;
        for (std::uint32_t i = 0; i < 0x1000; ++i) {
            vexil::guest::write_u8(rdram, 0x8023'0000u + i, static_cast<std::uint8_t>(i * 3));
        }
    }
    void TearDown() override { vexil::rsp::set_ucode_selector(nullptr); }

    std::uint8_t* rdram = guest_test::rdram();
    static constexpr std::uint32_t task_address = 0x8022'0000u;
    OSTask* task = nullptr;
};

TEST_F(RspTask, CopiesTheTaskAndItsDataIntoDataMemoryAndRunsTheMicrocode) {
    // A marker the pattern does not produce at 0xF80, so the last check can tell that the copy
    // stopped there.
    vexil::rsp::dmem.fill(0xEE);
    EXPECT_TRUE(vexil::rsp::run_task(rdram, task));
    EXPECT_EQ(seen_ucode, 0x8004'0000u);
    for (std::uint32_t i : {0u, 1u, 2u, 3u, 100u, 0xF7Fu}) {
        // Bytes are reversed within each four-byte word, so guest byte 0 is found at index 3 and
        // the last copied byte, 0xF7F, at 0xF7C.
        EXPECT_EQ(vexil::rsp::dmem[i ^ 3u], static_cast<std::uint8_t>(i * 3)) << i;
    }
    // The last 64 bytes hold the task record itself.
    EXPECT_EQ(std::memcmp(vexil::rsp::dmem.data() + 0xFC0, task, sizeof(OSTask)), 0);
    EXPECT_EQ(vexil::rsp::dmem[0xF80], 0xEE);
}

TEST_F(RspTask, ReportsAnUnknownTaskAndAnUnexpectedExit) {
    task->type = 7;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vexil::rsp::run_task(rdram, task));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No registered RSP ucode for 7 (returned `nullptr`)\n");

    task->type = 2;
    // The microcode is found and runs this time; only its return value makes the task fail.
    exit_reason = 5;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vexil::rsp::run_task(rdram, task));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RSP ucode 2 exited unexpectedly. exit_reason: 5\n");
}

} // namespace rsp_test
