// The draw-distance factors behind the mode: what a mode change and a course start set, the
// generation and settle count the governor reads, and the derived questions of the world-item pass.
#include "gfx/course_starts.h"
#include "gfx/draw_distance_settings.h"
#include "tests/gfx/draw_distance_defaults.h"

#include <gtest/gtest.h>

#include <mutex>

namespace draw_distance_factors_test {

namespace dd = zanth::drawdist;

using DrawDistanceFactors = zanth_test::DrawDistanceTest;

// The mode's log line is captured and thrown away. Google Test allows one stdout capture at a
// time, so this must not be called while another capture is open.
void quietly_set_mode(const char* mode) {
    testing::internal::CaptureStdout();
    dd::set_mode(mode);
    testing::internal::GetCapturedStdout();
}

// The rows run in order from the fixture's full mode, so each one changes the mode. They end on
// full, which the checks on refused words below rely on. Only the factor 64 counts as full; max,
// with 4, is extended but not full.
TEST_F(DrawDistanceFactors, AModeChangeSetsEveryFactorAndCountsOneGeneration) {
    const struct {
        const char* mode;
        float factor;
        bool extended;
    } cases[] = {{"far", 2, true}, {"original", 1, false}, {"max", 4, true}, {"full", 64, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::uint64_t before = dd::generation();
        quietly_set_mode(c.mode);
        EXPECT_EQ(dd::target(), c.factor);
        EXPECT_EQ(dd::ceiling(), c.factor);
        EXPECT_EQ(dd::factor_in_use(), c.factor);
        EXPECT_EQ(dd::extended(), c.extended);
        EXPECT_EQ(dd::full(), c.factor == 64);
        EXPECT_EQ(dd::generation(), before + 1);
        // The settle count stands at 3 after each mode change, whatever the row before left.
        EXPECT_EQ(dd::settle_count(), 3);
    }
    // Refused words change nothing, not even the generation.
    const std::uint64_t before = dd::generation();
    for (const char* word : {"Full", "8x", ""}) quietly_set_mode(word);
    EXPECT_EQ(dd::generation(), before);
    EXPECT_EQ(dd::mode_name(), "full");
    EXPECT_LE(dd::lowest_in_use(), 1.0f) << "the original mode was in use on the way";
}

// The factor in use (2) and the ceiling (8) are lowered to different values below the chosen 64,
// so the test shows that a course start restores both and not just copies one to the other.
TEST_F(DrawDistanceFactors, ACourseStartRestoresTheChosenFactor) {
    quietly_set_mode("full");
    dd::set_factor_in_use(2.0f);
    {
        // The ceiling is stored with the governor's lock held, and the block releases the lock
        // before the test calls anything else.
        std::lock_guard<std::mutex> lock(dd::governor_lock());
        dd::store_ceiling(8.0f);
    }
    const std::uint64_t courses = dd::course_starts();
    const std::uint64_t generation = dd::generation();
    dd::note_course_start();
    EXPECT_EQ(dd::course_starts(), courses + 1);
    EXPECT_EQ(dd::ceiling(), 64.0f);
    EXPECT_EQ(dd::factor_in_use(), 64.0f);
    EXPECT_EQ(dd::generation(), generation + 1);
    EXPECT_LE(dd::lowest_in_use(), 2.0f);

    // The restored factor follows the mode chosen last, so it is now 1 and not 64. The mode change
    // itself does not count as a course start: the total is two, one for each note.
    quietly_set_mode("original");
    dd::note_course_start();
    EXPECT_EQ(dd::factor_in_use(), 1.0f);
    EXPECT_EQ(dd::ceiling(), 1.0f);
    EXPECT_EQ(dd::course_starts(), courses + 2);
}

TEST_F(DrawDistanceFactors, ItemsAreUnhiddenByTheShowAllSettingOrInFullModeAtTheCeiling) {
    quietly_set_mode("full");
    EXPECT_TRUE(dd::unhide_active()) << "auto, full mode, ceiling at the target";
    {
        std::lock_guard<std::mutex> lock(dd::governor_lock());
        dd::store_ceiling(32.0f);
    }
    EXPECT_FALSE(dd::unhide_active()) << "the governor lowered the ceiling";
    // The ceiling is still 32 of 64 here, so settings 1 and 2 unhide items without regard to it.
    // Only 2 also asks for all items.
    const struct {
        int setting;
        bool unhide, all;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const auto& c : cases) {
        dd::set_show_all(c.setting);
        EXPECT_EQ(dd::unhide_active(), c.unhide) << c.setting;
        EXPECT_EQ(dd::show_all_items(), c.all) << c.setting;
    }
    dd::set_show_all(-1);
    // A mode change puts the ceiling back at the target, so here it is the mode alone that keeps
    // items hidden.
    quietly_set_mode("2x");
    EXPECT_FALSE(dd::unhide_active()) << "auto outside full mode";
}

// A ratio below one is raised to one, 0.5 becoming 1, while 6 passes through unchanged.
TEST_F(DrawDistanceFactors, AppliedRatioIsAtLeastOne) {
    dd::set_applied_ratio(0.5f);
    EXPECT_EQ(dd::applied_ratio(), 1.0f);
    dd::set_applied_ratio(6.0f);
    EXPECT_EQ(dd::applied_ratio(), 6.0f);
}

// This lives at namespace scope so that the timing source, a lambda without captures, can read its
// current value on each call.
bool recording = false;

TEST_F(DrawDistanceFactors, HooksAreTimedWhileAFrameTimeRecordingRuns) {
    dd::set_timing_source([] { return recording; });
    const std::uint64_t calls = dd::hook_timing().hook_calls.load();
    { const dd::TimedHook untimed; }
    EXPECT_EQ(dd::hook_timing().hook_calls.load(), calls);
    recording = true;
    { const dd::TimedHook timed; }
    // The braces end the hook's life before the counter is read. The same construction added
    // nothing while the flag was false.
    EXPECT_EQ(dd::hook_timing().hook_calls.load(), calls + 1);
    // The total includes the longest call, so it can't be below the maximum, even when the clock
    // measures zero.
    EXPECT_GE(dd::hook_timing().hook_total_ns.load(), dd::hook_timing().hook_max_ns.load());
    dd::set_timing_source(nullptr);
    recording = false;
}

} // namespace draw_distance_factors_test
