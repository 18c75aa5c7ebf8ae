// How the swap chain presents, and timestamps in nanoseconds.
#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/d3d12/present_rules.h"
#include "ferrin/d3d12/timestamp_conversion.h"

#include <gtest/gtest.h>

namespace present_and_timestamps_test {

// The table runs all eight combinations of vsync, present wait and tearing. Interval 1 needs vsync
// without present wait. Flag 0x200 needs a tearing swap chain and vsync off; present wait doesn't
// affect it.
TEST(D3D12Present, IntervalAndTearing) {
    // The two flag words differ only in bit 0x800. They are passed on below, so the present rules
    // read tearing from the swap chain's own flags.
    const std::uint32_t tearing = ferrin::d3d12SwapChainFlags(true);
    const std::uint32_t noTearing = ferrin::d3d12SwapChainFlags(false);
    EXPECT_EQ(tearing, 0x840u);
    EXPECT_EQ(noTearing, 0x40u);
    struct Case {
        bool vsync, presentWait;
        std::uint32_t swapChainFlags;
        std::uint32_t interval, flags;
    };
    const Case cases[] = {
        {false, false, tearing, 0, 0x200}, {false, true, tearing, 0, 0x200}, {true, false, tearing, 1, 0},
        {true, true, tearing, 0, 0},       {false, false, noTearing, 0, 0},  {true, false, noTearing, 1, 0},
        {false, true, noTearing, 0, 0},    {true, true, noTearing, 0, 0},
    };
    for (const Case& c : cases) {
        const ferrin::D3D12PresentParameters present =
            ferrin::d3d12PresentParameters(c.vsync, c.presentWait, c.swapChainFlags);
        EXPECT_EQ(present.syncInterval, c.interval) << c.vsync << c.presentWait << c.swapChainFlags;
        EXPECT_EQ(present.flags, c.flags) << c.vsync << c.presentWait << c.swapChainFlags;
    }
}

// The result is ticks * 10^9 / frequency: 3 ticks at 24 MHz give 3000000000 / 24000000 = 125.
TEST(D3D12Timestamps, TicksToNanoseconds) {
    struct Case {
        std::uint64_t ticks, frequency, nanoseconds;
    };
    // At frequency 1 the result is ticks * 10^9. For 2^34 ticks that exceeds the signed 64-bit
    // range but fits unsigned; 18446744074 ticks pass 2^64 - 1, so the result stops at UINT64_MAX
    // instead of wrapping. Frequency 0 gives 0, not a division by zero.
    const Case cases[] = {
        {10000000, 10000000, 1000000000},             // one second at 10 MHz
        {3, 24000000, 125},                           // 125 ns at 24 MHz
        {7, 1, 7000000000},                           // the frequency query failed: frequency 1
        {17179869184ull, 1, 17179869184000000000ull}, // 2^34 s: still fits, exactly
        {18446744074ull, 1, UINT64_MAX},              // no longer fits
        {UINT64_MAX, 1, UINT64_MAX},
        {123, 0, 0}, // no frequency at all
        {0, 10000000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ferrin::timestampToNanoseconds(c.ticks, c.frequency), c.nanoseconds)
            << c.ticks << " " << c.frequency;
    }
}

} // namespace present_and_timestamps_test
