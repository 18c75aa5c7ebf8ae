/*
 * Checks the small functions that turn results into words and numbers for the first-run window:
 * page ids and titles for ROM check codes, the split of a failure text, and the progress of a
 * build.
 */
#include "firstrun/build_stages.h"
#include "firstrun/failure_text.h"
#include "firstrun/rom_pages.h"

#include <gtest/gtest.h>

namespace zanth::firstrun {
namespace first_run_texts_test {

TEST(RomPages, EachCheckResultHasItsPage) {
    struct Case {
        int code;
        const char* id;
        const char* title;
    };
    // Codes other than 1 to 5, here 0, 7 and -1, all give rom_ok with an empty title.
    for (Case c : {Case{0, "rom_ok", ""}, Case{1, "rom_read_error", "That file could not be read"},
                   Case{2, "rom_not_a_rom", "That is not an N64 ROM"},
                   Case{3, "rom_not_zanth1", "That is a different game"},
                   Case{4, "rom_wrong_version", "That version is not supported"},
                   Case{5, "rom_no_recipe", "That version is not supported yet"}, Case{7, "rom_ok", ""},
                   Case{-1, "rom_ok", ""}}) {
        EXPECT_EQ(rom_page_id(c.code), c.id) << c.code;
        EXPECT_EQ(rom_page_title(c.code), c.title) << c.code;
    }
}

TEST(FailureText, SplitsTheFirstLineFromTheRest) {
    std::string first;
    std::string rest;
    // The line break at the end and the line holding only spaces are dropped from the rest.
    split_first_line("linking failed (exit 1):\nundefined symbol foo\n   \n", first, rest);
    EXPECT_EQ(first, "linking failed (exit 1):");
    EXPECT_EQ(rest, "undefined symbol foo");
    split_first_line("one line only", first, rest);
    EXPECT_EQ(first, "one line only");
    EXPECT_EQ(rest, "");
    // Indentation at the start of the rest is kept; only its end is trimmed.
    split_first_line("a\n  indented\nb", first, rest);
    EXPECT_EQ(rest, "  indented\nb");
}

TEST(BuildStages, FractionGrowsThroughTheStagesAndReachesOneOnlyWhenFinished) {
    BuildProgress progress;
    EXPECT_DOUBLE_EQ(progress_fraction(progress), 0.0);
    progress.stage = 4;
    progress.done = 30;
    progress.total = 60;
    // Half of stage 4 gives 0.44 and all of it 0.74, so the stage weighs 0.60 and starts at 0.14.
    EXPECT_NEAR(progress_fraction(progress), 0.44, 1e-9);
    progress.done = 90; // more done than planned counts as all
    EXPECT_NEAR(progress_fraction(progress), 0.74, 1e-9);
    progress.stage = 2;
    // A total of 0 must not be divided by, even with done still at 90.
    progress.total = 0;
    EXPECT_NEAR(progress_fraction(progress), 0.05, 1e-9);
    progress.stage = 6;
    progress.done = 1;
    progress.total = 1;
    // All seven stages are complete here, yet the value is held at 0.999 until the stage number
    // moves past the last one.
    EXPECT_DOUBLE_EQ(progress_fraction(progress), 0.999);
    progress.stage = 7;
    EXPECT_DOUBLE_EQ(progress_fraction(progress), 1.0);

    double sum = 0;
    for (const BuildStage& stage : build_stages) sum += stage.weight;
    // The weights are decimal fractions added as doubles, so the sum gets a tiny tolerance.
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_EQ(stage_label(0), "Find the compiler");
    EXPECT_EQ(stage_label(6), "Link the game library");
    EXPECT_EQ(stage_label(7), "");
}

} // namespace first_run_texts_test
} // namespace zanth::firstrun
