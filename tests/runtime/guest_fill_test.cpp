#include "guest_memory_suite.h"

#include "host/frame_time.h"
#include "host/stats.h"
#include "runtime/guest_memory.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace guest_fill_test {

constexpr std::uint64_t untouched_v0 = 0x1234'5678u;

class GuestFill : public guest_test::GuestMemorySuite {
protected:
    void SetUp() override {
        GuestMemorySuite::SetUp();
        if (HasFatalFailure()) return;
        // Distinct bytes everywhere the cases look, so a misplaced byte shows.
        for (std::uint32_t k = 0; k < 0x80'0000; ++k) rdram[k] = static_cast<std::uint8_t>(k * 13 + (k >> 9));
    }

    bool memset(std::uint32_t destination, std::uint32_t value, std::uint32_t length, vexil_context& ctx) {
        ctx = args(destination, value, length);
        return vexil::host_function_table().zanth_memset(rdram, &ctx);
    }
    bool memcpy(std::uint32_t destination, std::uint32_t source, std::uint32_t length, vexil_context& ctx) {
        ctx = args(destination, source, length);
        return vexil::host_function_table().zanth_memcpy(rdram, &ctx);
    }
    static vexil_context args(std::uint32_t a0, std::uint32_t a1, std::uint32_t a2) {
        vexil_context ctx{};
        ctx.r2 = untouched_v0;
        ctx.r4 = vexil::sign_extend(a0);
        ctx.r5 = vexil::sign_extend(a1);
        ctx.r6 = vexil::sign_extend(a2);
        return ctx;
    }

    // The console's 8 MiB as the host holds them (a console byte at offset k lies at k XOR 3).
    std::vector<std::uint8_t> snapshot() { return {rdram, rdram + 0x80'0000}; }
};

TEST_F(GuestFill, MemsetAndMemcpyMatchTheGamesByteLoops) {
    struct Case {
        const char* name;
        bool copy;
        std::uint32_t destination;
        std::uint32_t source_or_value;
        std::uint32_t length;
    };
    const Case cases[] = {
        {"fill, unaligned head and tail", false, 0x8000'0101u, 0x1AB, 10},
        {"fill, aligned words", false, 0x8000'2000u, 0x00, 0x2000},
        {"fill, less than a word inside one", false, 0x8000'3001u, 0x7F, 2},
        {"fill, the last byte of the window", false, 0x807F'FFFFu, 0xEE, 1},
        {"fill, nothing", false, 0x8000'4000u, 0xEE, 0},
        {"copy one above its source repeats the first byte", true, 0x8010'0001u, 0x8010'0000u, 8},
        {"copy one word above its source repeats the first word", true, 0x8010'1004u, 0x8010'1000u, 0x40},
        {"copy below its source, overlapping, same alignment", true, 0x8010'2001u, 0x8010'2011u, 0x1003},
        {"copy with equal alignment", true, 0x8010'8002u, 0x8012'0002u, 0x3001},
        {"copy with different alignment", true, 0x8010'8003u, 0x8012'0000u, 0x1001},
        {"copy onto itself", true, 0x8013'0001u, 0x8013'0001u, 0x101},
        {"copy from the end of the window", true, 0x8000'5000u, 0x807F'FFF0u, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The game's loop, byte by byte in ascending order.
        std::vector<std::uint8_t> expected = snapshot();
        const std::uint32_t d = c.destination - 0x8000'0000u;
        const std::uint32_t s = c.source_or_value - 0x8000'0000u;
        for (std::uint32_t k = 0; k < c.length; ++k) {
            expected[(d + k) ^ 3u] =
                c.copy ? expected[(s + k) ^ 3u] : static_cast<std::uint8_t>(c.source_or_value);
        }
        vexil_context ctx;
        const bool done = c.copy ? memcpy(c.destination, c.source_or_value, c.length, ctx)
                                 : memset(c.destination, c.source_or_value, c.length, ctx);
        EXPECT_TRUE(done);
        EXPECT_EQ(ctx.r2, vexil::sign_extend(c.destination));
        EXPECT_TRUE(snapshot() == expected);
    }
}

TEST_F(GuestFill, RangesOutsideTheConsoleWindowAreRefusedUntouched) {
    struct Case {
        const char* name;
        bool copy;
        std::uint32_t destination;
        std::uint32_t source;
        std::uint32_t length;
    };
    const Case cases[] = {
        {"fill one past the window", false, 0x807F'FFFFu, 0, 2},
        {"fill below the window", false, 0x7FFF'FFFFu, 0, 1},
        {"fill above the window", false, 0x8080'0000u, 0, 1},
        {"fill whose end wraps", false, 0x8000'1000u, 0, 0xFFFF'FFFFu},
        {"copy into the end", true, 0x807F'FFF8u, 0x8000'0000u, 9},
        {"copy from past the end", true, 0x8000'0000u, 0x807F'FFF8u, 9},
        {"copy from uncached memory", true, 0x8000'0000u, 0xA000'0000u, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> before = snapshot();
        vexil_context ctx;
        const bool done = c.copy ? memcpy(c.destination, c.source, c.length, ctx)
                                 : memset(c.destination, c.source, c.length, ctx);
        EXPECT_FALSE(done);
        EXPECT_EQ(ctx.r2, untouched_v0);
        EXPECT_TRUE(snapshot() == before);
    }
}

TEST_F(GuestFill, LargeFillsAndCopiesLeaveASpanAndEveryOneCountsItsBytes) {
    zanth::Stats& stats = zanth::stats();
    const std::uint64_t bytes = stats.guest_mem_bytes.load();
    vexil_context ctx;
    zanth::ftime::start_recording();
    EXPECT_TRUE(memset(0x8000'0000u, 1, 4095, ctx));
    EXPECT_TRUE(memcpy(0x8001'0000u, 0x8002'0000u, 4095, ctx));
    EXPECT_TRUE(memset(0x8000'0000u, 1, 4096, ctx));
    EXPECT_TRUE(memcpy(0x8001'0000u, 0x8002'0000u, 4096, ctx));
    const std::vector<zanth::ftime::Span> spans = zanth::ftime::stop_recording();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_STREQ(spans[0].name, "memset");
    EXPECT_STREQ(spans[1].name, "memcpy");
    EXPECT_GE(spans[1].start_s, spans[0].start_s);
    EXPECT_GE(spans[0].duration_ms, 0.0);
    EXPECT_EQ(stats.guest_mem_bytes.load(), bytes + 2 * 4095 + 2 * 4096);
}

} // namespace guest_fill_test
