// The controls page over the input services' real binding table, with the controls file in a
// temporary settings folder.
#include "settings_fixture.h"

#include "ui/controls_page.h"
#include "ui/settings_models.h"

#include "input/binding_edit.h"
#include "input/binding_texts.h"
#include "input/presets.h"
#include "input/rebind.h"

#include <gmock/gmock.h>

namespace zanth::ui::testing {
namespace controls_page_test {

using ::testing::HasSubstr;

// The preset is applied before the page is reset and the models are built, so every test starts
// with no slot marked as changed. The bindings are process-wide, hence the second reset in
// TearDown.
class ControlsPageTest : public SettingsModelTest {
protected:
    void SetUp() override {
        SettingsModelTest::SetUp();
        quiet([] { input::apply_preset("zanth-xbox"); });
        reset_controls_page();
        build_models(*context);
    }
    void TearDown() override {
        quiet([] { input::apply_preset("zanth-xbox"); });
        SettingsModelTest::TearDown();
    }
    template <class F> std::string quiet(F&& run) {
        ::testing::internal::CaptureStdout();
        run();
        return ::testing::internal::GetCapturedStdout();
    }
    // Finds a row by its input key. An unknown id records a failure and returns the first row,
    // since a reference has to refer to something; the test goes on and its later checks may fail
    // too.
    const BindRow& row(const std::string& id) {
        for (const BindRow& each : controls_page().rows)
            if (each.id == id) return each;
        ADD_FAILURE() << "no row " << id;
        return controls_page().rows.front();
    }
};

// A suffix on the second slot counts the fields that have no slot of their own: four fields show
// "X +2", two show plain "X". A slot without a field shows "-", and so do the slot numbers 2 and
// -1.
TEST(SlotText, ShowsTheFieldAndCountsWhatTheSecondSlotHides) {
    const std::vector<std::string> none;
    const std::vector<std::string> two{"button:a", "key:X"};
    const std::vector<std::string> four{"button:a", "button:x", "button:y", "button:b"};
    const struct {
        const std::vector<std::string>* fields;
        int slot;
        const char* text;
    } rows[] = {{&none, 0, "-"}, {&none, 1, "-"}, {&two, 0, "A"},      {&two, 1, "X"},
                {&four, 0, "A"}, {&four, 1, "X +2"}, {&two, 2, "-"}, {&two, -1, "-"}};
    for (const auto& row : rows) EXPECT_EQ(slot_text(*row.fields, row.slot), row.text) << row.slot;
}

TEST_F(ControlsPageTest, RowsFollowTheTableAndMarkTheSlotsThatDiffer) {
    ASSERT_EQ(controls_page().rows.size(), 18u);
    EXPECT_EQ(controls_page().rows[0].id, "a");
    EXPECT_EQ(controls_page().status, "Choose a slot, then press the new button or key.");
    EXPECT_EQ(modified_slot_list(), "-");
    EXPECT_TRUE(controls_model_handle);

    // A third controller field after the preset's own two: the first two slots still match.
    unsigned input = 0;
    while (input < 18 && input::default_binding_texts(input, false).size() != 2) ++input;
    ASSERT_LT(input, 18u) << "no input with two controller fields in the preset";
    const std::string key = input::input_key(input);
    std::vector<std::string> fields = input::default_binding_texts(input, false);
    fields.push_back("button:guide");
    // The keyboard fields are added as well, because the line given to ctl_bind carries the
    // input's fields of both kinds in one comma-separated list.
    for (const std::string& field : input::default_binding_texts(input, true)) fields.push_back(field);
    quiet([&] { input::ctl_bind(key + " " + input::join(fields, ",")); });
    // The edits above go straight to the binding table; the tick is what brings the page's rows up
    // to date.
    controls_tick(0);
    EXPECT_FALSE(row(key).m0);
    EXPECT_FALSE(row(key).m1);
    // Three controller fields less the two slots leaves one hidden.
    EXPECT_THAT(row(key).p1, ::testing::EndsWith(" +1"));
    quiet([] { input::apply_preset("zanth-xbox"); });

    quiet([] {
        // The marks number the controller slots first: keyboard slot 1 is m3 and controller slot 0
        // is m0. The list names them the same way, as bk1_a and bp0_start.
        input::rebind(0, true, 1, "key:F7");
        input::rebind(5, false, 0, "button:leftstick");
    });
    controls_tick(0);
    EXPECT_TRUE(row("a").m3);
    EXPECT_EQ(row("a").k1, "F7");
    EXPECT_TRUE(row("start").m0);
    EXPECT_EQ(modified_slot_list(), "bk1_a,bp0_start");
    EXPECT_TRUE(controls_model_handle.is_variable_dirty("preset_is_custom"));
}

TEST_F(ControlsPageTest, ACaptureShowsItsPromptInItsSlot) {
    ControlsPage& page = controls_page();
    // The capture fields are filled in by hand, so this tests the row refresh alone, with no
    // capture running.
    page.capture_row = 2;
    page.capture_slot = 1;
    page.capture_keyboard = true;
    page.capture_countdown = 4;
    refresh_bind_rows();
    // The two fours are unrelated: cap is 4 because the second keyboard slot is waiting, and the
    // prompt's 4 is the countdown.
    EXPECT_EQ(page.rows[2].cap, 4);
    EXPECT_EQ(page.rows[2].k1, "Press a key (4)");
    EXPECT_EQ(page.rows[1].cap, 0);
}

// A changed key serves as the marker throughout: as long as bk0_a is listed, nothing has been
// reset.
TEST_F(ControlsPageTest, ResetAllTakesTwoStepsAndAnythingElseDisarms) {
    quiet([] { input::rebind(0, true, 0, "key:F7"); });
    controls_tick(0);
    EXPECT_EQ(modified_slot_list(), "bk0_a");

    std::string log = quiet(on_reset_all);
    EXPECT_EQ(controls_page().reset_all_label, "Confirm: reset all");
    EXPECT_THAT(log, HasSubstr("[zanth-ui] controls: Put every binding back to the face-button layout? Choose "
                               "Confirm to do it; anything else cancels.\n"));
    // Another action between the two steps takes the confirmation back, so the next reset-all asks
    // again instead of resetting.
    quiet(on_swap_players);
    EXPECT_FALSE(controls_page().reset_all_armed);
    EXPECT_EQ(controls_page().reset_all_label, "Reset all to default");
    quiet(on_reset_all);
    EXPECT_EQ(modified_slot_list(), "bk0_a") << "armed again, nothing reset";

    // The second call in a row is the one that resets.
    log = quiet(on_reset_all);
    EXPECT_THAT(log, HasSubstr("[zanth] settings: controls reset all -> ok preset zanth-xbox"));
    EXPECT_EQ(last_status_message(),
              "Every binding is back to the face-button layout (controls.cfg.bak keeps the old file)");
    EXPECT_EQ(modified_slot_list(), "-");

    // The question names the layout in force, here N64. Choosing a preset disarms it too, even the
    // preset that is already set.
    quiet([] { input::apply_preset("n64"); });
    quiet(on_reset_all);
    EXPECT_THAT(last_status_message(), HasSubstr("back to the N64 layout?"));
    quiet([] { on_controls_preset("n64"); });
    EXPECT_FALSE(controls_page().reset_all_armed);
}

TEST_F(ControlsPageTest, ResetRowAndPlayersReportTheirOutcome) {
    quiet([] { input::rebind(5, false, 0, "button:leftstick"); });
    quiet([] { on_reset_row(5); });
    EXPECT_THAT(last_status_message(), ::testing::StartsWith(controls_page().rows[5].label + ": back to the "));
    EXPECT_EQ(modified_slot_list(), "-");
    // The valid rows are 0 to 17, so these are the first index past the end and the one before the
    // start. Both report an error instead of touching a row.
    quiet([] { on_reset_row(18); });
    EXPECT_EQ(last_status_message(), "err reset: no such input");
    quiet([] { on_reset_row(-1); });
    EXPECT_EQ(last_status_message(), "err reset: no such input");

    // A made-up pad row, so that the handlers have a pad to work on without a controller
    // connected.
    controls_page().pads = {PadRow{"Pad One", "Player 1", "-", 1, false, 7}};
    const std::string before = last_status_message();
    quiet([] {
        // Player 3 is out of range, and row 1 doesn't exist with a single pad listed. Both are
        // ignored without a message, so the status stays the same.
        on_set_player(0, 3);
        on_set_player(1, 1);
    });
    EXPECT_EQ(last_status_message(), before);
    quiet([] { on_set_player(0, 2); });
    EXPECT_EQ(last_status_message(), "Pad One is player 2");
    quiet(on_swap_players);
    EXPECT_EQ(last_status_message(), "Players 1 and 2 swapped");
}

TEST_F(ControlsPageTest, PadsAreMarkedOnlyWhenTheyChange) {
    // A row for a pad that isn't there, so the first refresh has something to remove. The test
    // needs a machine without controllers.
    controls_page().pads = {PadRow{"Gone", "Player 1", "-", 1, false, 3}};
    context->update();
    refresh_pad_rows();
    EXPECT_TRUE(controls_page().pads.empty()) << "no controllers connected here";
    EXPECT_TRUE(controls_model_handle.is_variable_dirty("pads"));
    // Clears the mark from the first refresh. The second one finds the same empty list and must
    // leave it unmarked.
    context->update();
    refresh_pad_rows();
    EXPECT_FALSE(controls_model_handle.is_variable_dirty("pads"));
}

} // namespace controls_page_test
} // namespace zanth::ui::testing
