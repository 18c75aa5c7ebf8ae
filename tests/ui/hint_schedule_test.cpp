/*
 * Checks when schedule_hint gives the hint a time window, using a real folder on disk. Each test
 * starts with an emptied folder of its own under the system's temporary directory, passes in the
 * variable's value, the folder and a start time in nanoseconds, then looks at the returned window
 * and at the marker file. The marker is what one call leaves behind for the next, so the order of
 * calls and removals inside a test matters.
 */
#include "ui/hint_schedule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zanth::ui {
namespace hint_schedule_test {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HintScheduleTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("zanth-hint-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The seed in the name is 0 unless gtest shuffles, so a run that died before TearDown can
        // leave this same folder with a marker in it, and a first start would then look like a
        // second.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path marker() const { return folder / "ui-hint-shown"; }
    std::filesystem::path folder;
};

TEST_F(HintScheduleTest, FirstStartWritesTheMarkerAndTheSecondShowsNothing) {
    const HintSchedule first = schedule_hint(nullptr, folder, 1000);
    EXPECT_TRUE(first.scheduled);
    // From 1000 the window opens 3 s later, at 3,000,001,000 ns, and closes at 15,000,001,000 ns,
    // so the hint has 12 s.
    EXPECT_EQ(first.start_ns, 1000 + 3'000'000'000);
    EXPECT_EQ(first.end_ns, 1000 + 15'000'000'000);
    EXPECT_EQ(read_text(marker()), "1\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "ui-hint-shown.tmp"));

    const HintSchedule second = schedule_hint(nullptr, folder, 2000);
    EXPECT_FALSE(second.scheduled);
    EXPECT_EQ(second.end_ns, 0);
}

TEST_F(HintScheduleTest, TheVariableForcesTheHintOrKeepsTheMarkerUnwritten) {
    struct Case {
        const char* value;
        bool marker_before;
        bool scheduled;
        bool marker_after;
    };
    // Of these values only "1" gets past an existing marker. With no marker all three values tried
    // schedule the hint but, unlike null, leave no marker.
    for (const Case& c :
         {Case{"0", false, true, false}, Case{"", false, true, false}, Case{"1", true, true, true},
          Case{"1", false, true, false}, Case{"0", true, false, true}, Case{"yes", true, false, true}}) {
        // The rows share one folder, so the marker of the row before must go first.
        std::filesystem::remove(marker());
        if (c.marker_before) std::ofstream(marker()) << "kept";
        const HintSchedule schedule = schedule_hint(c.value, folder, 0);
        EXPECT_EQ(schedule.scheduled, c.scheduled) << c.value << c.marker_before;
        EXPECT_EQ(std::filesystem::exists(marker()), c.marker_after) << c.value << c.marker_before;
        if (c.marker_before) {
            EXPECT_EQ(read_text(marker()), "kept") << "a marker is never rewritten";
        }
    }
}

TEST_F(HintScheduleTest, AMarkerThatCannotBeWrittenStillSchedulesTheHint) {
    // Neither the folder nor its parent exists, and the hint is still due.
    const HintSchedule schedule = schedule_hint(nullptr, folder / "missing" / "folder", 0);
    EXPECT_TRUE(schedule.scheduled);
}

} // namespace hint_schedule_test
} // namespace zanth::ui
