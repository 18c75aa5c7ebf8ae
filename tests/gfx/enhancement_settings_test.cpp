/*
 * Checks which words the draw-distance, buffer, fog and border settings take, what names they
 * report afterwards and which lines they print. The settings belong to the process, so both
 * fixtures restore the defaults before and after each test. Within a test the calls build on each
 * other: a refused word is shown to be refused by the value that the call before it left behind.
 */
#include "gfx/border_fill.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/fog_edit.h"
#include "host/launch_options.h"
#include "tests/gfx/display_list_edit_defaults.h"
#include "tests/gfx/draw_distance_defaults.h"

#include <gtest/gtest.h>

#include <string>

namespace enhancement_settings_test {

using DrawDistanceSettings = zanth_test::DrawDistanceTest;

class DisplayListEdits : public testing::Test {
protected:
    void SetUp() override { zanth_test::restore_display_list_edit_defaults(); }
    void TearDown() override { zanth_test::restore_display_list_edit_defaults(); }
};

// Returns exactly what the mode change printed, which is an empty string for a refused word. It
// opens its own capture, so the caller must not hold one.
std::string set_mode_output(const char* text) {
    testing::internal::CaptureStdout();
    zanth::drawdist::set_mode(text);
    return testing::internal::GetCapturedStdout();
}

TEST_F(DrawDistanceSettings, ModeWords) {
    // The words far and max are accepted but stored as 2x and 4x. The pair with max has to stay
    // last, because the refused words below expect to find 4x unchanged.
    const std::pair<const char*, const char*> accepted[] = {
        {"original", "original"}, {"2x", "2x"}, {"4x", "4x"}, {"full", "full"}, {"far", "2x"}, {"max", "4x"}};
    for (const auto& [word, stored] : accepted) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(zanth::dd::is_mode_word(word));
        set_mode_output(word);
        EXPECT_EQ(zanth::drawdist::mode_name(), stored);
    }
    // Words are compared whole and by case: a trailing space is enough to refuse one, and a word
    // of the buffers setting is no mode.
    for (const char* word : {"Full", "8x", "", "far ", "bigger"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(zanth::dd::is_mode_word(word));
        EXPECT_EQ(set_mode_output(word), "");
        EXPECT_EQ(zanth::drawdist::mode_name(), "4x"); // unchanged
    }
}

// The order matters: original comes last because its line is expected after another mode's line
// has been shown.
TEST_F(DrawDistanceSettings, FactorsAndTheirLogLine) {
    EXPECT_EQ(set_mode_output("2x"), "[zanth] draw distance: 2x (far plane x2.0)\n");
    EXPECT_EQ(zanth::drawdist::factor_in_use(), 2.0f);
    EXPECT_EQ(set_mode_output("full"), "[zanth] draw distance: full (far plane x64.0)\n");
    EXPECT_EQ(zanth::drawdist::factor_in_use(), 64.0f);
    // Once the line was shown, going back to the original distance is shown as well.
    EXPECT_EQ(set_mode_output("original"), "[zanth] draw distance: original (far plane x1.0)\n");
    EXPECT_EQ(zanth::drawdist::factor_in_use(), 1.0f);
}

TEST_F(DrawDistanceSettings, BuffersMode) {
    EXPECT_TRUE(zanth::dd::parse_far_mode("original"));
    EXPECT_TRUE(zanth::dd::parse_far_mode("bigger"));
    EXPECT_FALSE(zanth::dd::parse_far_mode("Bigger"));
    // Storing original first shows that the unknown word huge leaves the mode alone and does not
    // bring back bigger.
    zanth::dd::set_far_mode("original");
    EXPECT_STREQ(zanth::dd::far_mode_name(), "original");
    zanth::dd::set_far_mode("huge");
    EXPECT_STREQ(zanth::dd::far_mode_name(), "original");
    zanth::dd::set_far_mode("bigger");
    EXPECT_STREQ(zanth::dd::far_mode_name(), "bigger");
}

TEST_F(DisplayListEdits, FogModes) {
    for (const char* word : {"original", "soft", "off"}) EXPECT_TRUE(zanth::dledit::valid_fog_mode(word));
    for (const char* word : {"Soft", "", "on"}) EXPECT_FALSE(zanth::dledit::valid_fog_mode(word));
    zanth::dledit::set_fog_mode("soft", 1.5f);
    EXPECT_STREQ(zanth::dledit::fog_mode_name(), "soft");
    zanth::dledit::set_fog_mode("off", 0.0f);
    EXPECT_STREQ(zanth::dledit::fog_mode_name(), "off");
    // Unlike the buffers mode, an unknown fog word is not ignored: it replaces off with original.
    // A caller that wants to refuse a word has to ask valid_fog_mode first.
    zanth::dledit::set_fog_mode("anything", 0.5f);
    EXPECT_STREQ(zanth::dledit::fog_mode_name(), "original");
}

TEST_F(DisplayListEdits, BorderFillChangesAreLoggedWhenVerbose) {
    zanth::LaunchOptions& options = zanth::mutable_launch_options();
    // The fill is switched off before verbose goes on, so that the first logged call is a real
    // change whatever the default is.
    zanth::dledit::set_border_fill(false);
    options.verbose = true;
    testing::internal::CaptureStdout();
    zanth::dledit::set_border_fill(true);
    zanth::dledit::set_border_fill(true); // no change, no line
    zanth::dledit::set_border_fill(false);
    // With verbose off again, the last change takes effect without a line. This also puts the
    // process-wide launch option back for later tests.
    options.verbose = false;
    zanth::dledit::set_border_fill(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[zanth] border: fill\n[zanth] border: original\n");
    EXPECT_TRUE(zanth::dledit::border_is_fill());
}

} // namespace enhancement_settings_test
