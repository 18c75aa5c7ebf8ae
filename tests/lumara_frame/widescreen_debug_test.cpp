// The widescreen debug line, its interval from the environment and the pair counter.
#include "lumara/frame/widescreen_debug.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace widescreen_debug_test {

TEST(WidescreenDebug, LineFormat) {
    Lumara::WidescreenDebugLine line;
    line.pairRect = Lumara::FixedRect(0, 0, 1280, 960);
    line.ratio = 4.0f / 3.0f;
    line.sourceAspectRatio = 4.0f / 3.0f;
    line.adjust = true;
    line.projectionIndex = 2;
    line.projectionKind = 1;
    line.drawCallCount = 17;
    line.scissor = Lumara::FixedRect(0, 0, 640, 960);
    line.view = Lumara::FixedRect(-4, 0, 644, 960);
    line.origin = 0x800;
    line.covers = false;
    line.horizontal = false;
    line.wide = true;
    EXPECT_EQ(Lumara::formatWidescreenDebugLine(line),
              "[lumara-wide] pair scissor 0,0-1280,960 ratio 1.333 src 1.333 adjust 1 | proj 2 type 1 calls 17 "
              "scissor 0,0-640,960 viewport -4,0-644,960 origin 2048 covers 0 horiz 0 wide 1\n");
}

TEST(WidescreenDebug, EveryNthPairIsDue) {
    EXPECT_FALSE(Lumara::widescreenDebugDue(0, 0));
    EXPECT_FALSE(Lumara::widescreenDebugDue(4, -2));
    EXPECT_TRUE(Lumara::widescreenDebugDue(1, 1));
    EXPECT_TRUE(Lumara::widescreenDebugDue(6, 3));
    EXPECT_FALSE(Lumara::widescreenDebugDue(7, 3));
}

TEST(WidescreenDebug, IntervalIsReadOnceFromTheEnvironment) {
    // Each test runs in its own process, so this is the first read.
    ASSERT_EQ(setenv("LUMARA_DEBUG_WIDESCREEN", "3x", 1), 0);
    EXPECT_EQ(Lumara::widescreenDebugInterval(), 3); // read as atoi reads it
    ASSERT_EQ(setenv("LUMARA_DEBUG_WIDESCREEN", "5", 1), 0);
    EXPECT_EQ(Lumara::widescreenDebugInterval(), 3);
}

TEST(WidescreenDebug, PairCounterCounts) {
    const uint64_t before = Lumara::widescreenDebugPairCount();
    EXPECT_EQ(Lumara::countWidescreenDebugPair(), before + 1);
    EXPECT_EQ(Lumara::widescreenDebugPairCount(), before + 1);
}

} // namespace widescreen_debug_test
