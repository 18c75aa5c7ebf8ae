// The widescreen debug line, its interval from the environment and the pair counter.
#include "lumara/frame/widescreen_debug.h"
#include "tests/firstrun/env_var.h"

#include <gtest/gtest.h>

#include <optional>

namespace widescreen_debug_test {

// The interval is read once for the process: every test starts from an unread one and leaves none read.
class WidescreenDebug : public testing::Test {
protected:
    void SetUp() override { Lumara::restartWidescreenDebug(); }
    void TearDown() override {
        // The object goes before the restart, so an interval read after this test no longer comes
        // from the variable that object holds.
        variable_.reset();
        Lumara::restartWidescreenDebug();
    }
    void set(const char* value) {
        // The old object is gone before the next is built, so two never hold the same variable at
        // once. Changing the variable alone does not make the interval be read again; that takes a
        // restart.
        variable_.reset();
        variable_.emplace("LUMARA_DEBUG_WIDESCREEN", value);
    }

private:
    std::optional<zanth::test::EnvVar> variable_;
};

TEST_F(WidescreenDebug, LineFormat) {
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
    // Given in hex but expected in decimal: 0x800 prints as 2048.
    line.origin = 0x800;
    line.covers = false;
    line.horizontal = false;
    line.wide = true;
    // The comparison covers the field order, three decimals for ratios, 0 or 1 for booleans and
    // the closing line break.
    EXPECT_EQ(Lumara::formatWidescreenDebugLine(line),
              "[lumara-wide] pair scissor 0,0-1280,960 ratio 1.333 src 1.333 adjust 1 | proj 2 type 1 calls 17 "
              "scissor 0,0-640,960 viewport -4,0-644,960 origin 2048 covers 0 horiz 0 wide 1\n");
}

TEST_F(WidescreenDebug, EveryNthPairIsDue) {
    EXPECT_FALSE(Lumara::widescreenDebugDue(0, 0));
    // 4 % -2 is 0, so a bare remainder test would call this pair due; an interval below one has to
    // count as off first.
    EXPECT_FALSE(Lumara::widescreenDebugDue(4, -2));
    EXPECT_TRUE(Lumara::widescreenDebugDue(1, 1));
    EXPECT_TRUE(Lumara::widescreenDebugDue(6, 3));
    EXPECT_FALSE(Lumara::widescreenDebugDue(7, 3));
}

TEST_F(WidescreenDebug, IntervalIsReadOnceFromTheEnvironment) {
    set("3x");
    EXPECT_EQ(Lumara::widescreenDebugInterval(), 3); // read as atoi reads it
    set("5");
    // The variable now says 5, but the value read earlier is kept until a restart.
    EXPECT_EQ(Lumara::widescreenDebugInterval(), 3);
    Lumara::restartWidescreenDebug();
    EXPECT_EQ(Lumara::widescreenDebugInterval(), 5) << "read again once restarted";
    set(nullptr);
    Lumara::restartWidescreenDebug();
    EXPECT_EQ(Lumara::widescreenDebugInterval(), 0) << "absent is off";
}

TEST_F(WidescreenDebug, PairCounterCounts) {
    // The counter belongs to the process and other tests may have moved it, so only the difference
    // is checked.
    const uint64_t before = Lumara::widescreenDebugPairCount();
    EXPECT_EQ(Lumara::countWidescreenDebugPair(), before + 1);
    EXPECT_EQ(Lumara::widescreenDebugPairCount(), before + 1);
}

} // namespace widescreen_debug_test
