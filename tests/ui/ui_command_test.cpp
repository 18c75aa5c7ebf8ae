// The control console's "ui" word: every command and error reply, the events it pushes into SDL's
// queue, the requests it leaves for the draw hook, and the state report on a known state.
#include "menu_fixture.h"

#include "ui/controls_page.h"
#include "ui/menu_services.h"

#include "gfx/graphics_options.h"
#include "host/settings.h"
#include "input/cheats.h"

#include <gmock/gmock.h>

namespace zanth::ui::testing {
namespace ui_command_test {

using ::testing::StartsWith;

// Commands push into SDL's one event queue for the process, so it is emptied before each test,
// after the base has set up, and again afterwards.
class UiCommand : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MenuTest::TearDown();
    }
    // Empties the queue and returns only its key and mouse events, in order; others are dropped.
    // Since it removes what it reads, a second call sees just what was pushed after the first.
    static std::vector<SDL_Event> pushed() {
        std::vector<SDL_Event> events;
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_MOUSEMOTION ||
                event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
                events.push_back(event);
        }
        return events;
    }
};

// Names must match exactly: "escape" gets the usage line and "pad Start" the list of buttons.
// Words after an element id are ignored, "click #" is accepted with an empty id, and an empty
// binding status is reported as "-".
TEST_F(UiCommand, RepliesAndErrors) {
    const char* const usage =
        "err ui usage: ui esc | click X Y | click #ELEMENT_ID | tab N | pad NAME | key NAME | state | bindstatus";
    const struct {
        const char* args;
        const char* reply;
    } rows[] = {
        {"", usage},
        {"escape", usage},
        {"esc", "ok ui esc"},
        {"click 10 20", "ok ui click"},
        {"click #bk0_a extra", "ok ui click #bk0_a"},
        {"click #", "ok ui click #"},
        {"tab 2", "ok ui tab"},
        {"pad start", "ok ui pad start"},
        {"pad", "err ui pad back|start|up|down|left|right|a|b|x|y|lb|rb"},
        {"pad Start", "err ui pad back|start|up|down|left|right|a|b|x|y|lb|rb"},
        {"key down", "ok ui key down"},
        {"key enter", "err ui key up|down|left|right|return|tab|space|backspace"},
        {"key", "err ui key up|down|left|right|return|tab|space|backspace"},
        {"bindstatus", "ok ui bindstatus -"},
    };
    for (const auto& row : rows) EXPECT_EQ(run_command(row.args), row.reply) << row.args;
}

TEST_F(UiCommand, InputsTakeThePlayersRoad) {
    run_command("esc");
    std::vector<SDL_Event> events = pushed();
    // "esc" sends the key press alone, while "key backspace" further down sends a press and a
    // release.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, SDL_KEYDOWN);
    EXPECT_EQ(events[0].key.keysym.scancode, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(events[0].key.keysym.sym, SDLK_ESCAPE);
    // SDL marks the repeats of a held key with a nonzero value, so 0 makes this a fresh press.
    EXPECT_EQ(events[0].key.repeat, 0);

    // The missing Y is read as 0. A click makes three events, with the button press in the middle.
    run_command("click 10");
    events = pushed();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].type, SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(events[1].button.x, 10);
    EXPECT_EQ(events[1].button.y, 0);

    run_command("key backspace");
    events = pushed();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, SDL_KEYDOWN);
    EXPECT_EQ(events[1].type, SDL_KEYUP);
    EXPECT_EQ(events[0].key.keysym.sym, SDLK_BACKSPACE);
    EXPECT_EQ(events[0].key.keysym.scancode, SDL_SCANCODE_BACKSPACE);

    // A click on an element id is kept as a request and not pushed as mouse events. There is room
    // for one, so "second" replaces "first".
    run_command("click #first");
    run_command("click #second");
    EXPECT_EQ(menu_state().pending_click_id, "second");
    run_command("tab -1");
    EXPECT_EQ(menu_state().requested_tab.load(), -1);
    run_command("tab 3");
    EXPECT_EQ(menu_state().requested_tab.load(), 3);
    // Text that is not a number is read as 0, which replaces the 3 requested just before.
    run_command("tab x");
    EXPECT_EQ(menu_state().requested_tab.load(), 0);
}

// Each command starts from the state the one before it left: start does not open the menu, back
// opens it and closes it again, and b closes it once back has reopened it.
TEST_F(UiCommand, PadGoesThroughTheEventFilter) {
    run_command("pad start");
    EXPECT_FALSE(is_open());
    run_command("pad back");
    EXPECT_TRUE(is_open());
    run_command("pad back");
    EXPECT_FALSE(is_open());
    run_command("pad back");
    run_command("pad b");
    EXPECT_FALSE(is_open());
}

// Puts the shared menu state at known values and compares the report with them: menu_open gives
// open=1, current_tab gives tab=2, and an empty focus id is written as "-". Parts that depend on
// other modules are compared with those modules' own summaries.
TEST_F(UiCommand, TheStateReportOnAKnownState) {
    {
        // The focus id is guarded by this mutex. The inner block releases it before the command
        // runs, so the report, made on the same thread, can take it without locking up.
        std::lock_guard lock(menu_state().ui_state_mutex);
        menu_state().focus_id.clear();
    }
    menu_state().menu_open = true;
    menu_state().current_tab = 2;
    const std::string report = run_command("state");
    char volume[16];
    // The volume is a fraction and the report gives whole percent, so 0.9 is expected as "90".
    std::snprintf(volume, sizeof volume, "%.0f", static_cast<double>(settings::volume() * 100.0f));
    EXPECT_THAT(report, StartsWith("ok ui open=1 tab=2 focus=- capture=- marked=" + modified_slot_list() +
                                   " pads=0 hint=0 hint_scheduled=0 input_nz="));
    EXPECT_THAT(report, ::testing::HasSubstr(std::string(" volume=") + volume + " preset="));
    EXPECT_THAT(report, ::testing::HasSubstr(" cheats=" + cheats_summary() + " gfx: "));
    // The graphics summary comes last, so finding it complete at the end also shows that the
    // report was not cut short.
    EXPECT_THAT(report, ::testing::EndsWith("gfx: " + gfxopts::summary()));
    EXPECT_LE(report.size(), 1399u);
}

} // namespace ui_command_test
} // namespace zanth::ui::testing
