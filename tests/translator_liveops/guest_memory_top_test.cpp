// The very top of the guest address space: a wider access that starts in the last bytes of the 4 GiB
// reservation runs into the guard after it and faults, instead of reading or writing host memory beyond.
// Also the rounding-mode helpers generated code calls for the float control register.
#include "machine.h"
#include "platform/virtual_memory.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <fstream>
#include <sstream>
#include <string>

namespace guest_memory_top_test {

using namespace live_test;
using N64Vexil::Context;
using N64Vexil::Generator;
using I = N64Vexil::InstrId;

class GuestMemoryTop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(machine_.rdram, nullptr);
        ASSERT_TRUE(
            zanth::platform::make_read_write(machine_.rdram + vexil::guest::offset(0x7FFF0000), 0x10000));
        const std::array<int32_t, 1> sections{};
        N64Vexil::LiveGenerator generator(3, recording_params(sections.data(), sections.data()));
        const I loads[] = {I::ld, I::lw, I::sd};
        for (std::size_t i = 0; i < 3; ++i) {
            generator.gen_function_start("top", i);
            instruction(generator, loads[i], {.rs = 3, .rt = 2});
            generator.gen_function_end();
        }
        code_ = generator.finish();
        ASSERT_TRUE(code_.good);
    }

    void run_at(std::size_t function, uint64_t address) {
        machine_.ctx->r3 = address;
        machine_.run(code_.functions[function]);
    }

    Machine machine_;
    N64Vexil::LiveModuleCode code_;
};

TEST_F(GuestMemoryTop, AccessesInsideTheLastPageWork) {
    vexil::guest::write_u64(machine_.rdram, 0x7FFFFFF8, 0x0123456789ABCDEFull);
    run_at(0, 0x7FFFFFF8);
    EXPECT_EQ(machine_.ctx->r2, 0x0123456789ABCDEFull);
    run_at(1, 0x7FFFFFFC);
    EXPECT_EQ(machine_.ctx->r2, 0xFFFFFFFF89ABCDEFull);
}

// The permissions of the mapping that holds `address`, from /proc/self/maps; empty when none does.
std::string permissions_at(uintptr_t address) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        const std::size_t dash = range.find('-');
        const uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (address >= start && address < end) return permissions;
    }
    return {};
}

using GuestMemoryTopDeathTest = GuestMemoryTop;

TEST_F(GuestMemoryTopDeathTest, ADoublewordAcrossTheTopFaultsOnTheGuard) {
    const auto end = reinterpret_cast<uintptr_t>(machine_.rdram) + vexil::guest_reservation_size;
    EXPECT_EQ(permissions_at(end), "---p");
    EXPECT_EQ(permissions_at(end + vexil::guest_guard_size - 1), "---p");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(run_at(0, 0x7FFFFFFC), "");
    EXPECT_DEATH(run_at(2, 0x7FFFFFFC), "");
}

TEST(FpuRoundingMode, TheLowTwoBitsChooseTheHostMode) {
    const struct {
        uint32_t value;
        int host;
        uint32_t field;
    } modes[] = {{0, FE_TONEAREST, 0}, {1, FE_TOWARDZERO, 1}, {2, FE_UPWARD, 2},
                 {3, FE_DOWNWARD, 3},  {6, FE_UPWARD, 2},     {0xFFFFFFFD, FE_TOWARDZERO, 1}};
    for (const auto& mode : modes) {
        N64Vexil::set_fpu_rounding_mode(mode.value);
        EXPECT_EQ(std::fegetround(), mode.host) << mode.value;
        EXPECT_EQ(N64Vexil::get_fpu_rounding_mode(), mode.field) << mode.value;
    }
    N64Vexil::set_fpu_rounding_mode(0);
}

} // namespace guest_memory_top_test
