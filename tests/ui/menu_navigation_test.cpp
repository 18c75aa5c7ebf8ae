// Keyboard and controller navigation on fixture documents whose boxes the tests place by hand, with an
// injected clock; controller events come from an SDL virtual joystick opened as a game controller.
#include "menu_fixture.h"
#include "virtual_pad.h"
#include "tests/ui_doc/doc_fixture.h"

#include "ui/doc/controls.h"
#include "ui/doc/element.h"
#include "ui/menu_host.h"
#include "ui/menu_navigation.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

namespace zanth::ui::testing {
namespace menu_navigation_test {

using doc::testing::place;

// Five tabs; the general panel holds a scrolling list of rows, each a label and two buttons; a slider
// row; the list's last row sits below what the list shows.
constexpr const char* document_text = R"(<rml><body id="settings">
<tabset id="config_tabset"><tab id="tab_general">General</tab><tab id="tab_controls">Controls</tab>
<tab id="tab_graphics">Graphics</tab><tab id="tab_sound">Sound</tab><tab id="tab_cheats">Cheats</tab>
<panel id="panel_general">
<div id="list" style="overflow-y: scroll">
<div class="config-option" id="row0"><button id="b0"/><button id="b0_side"/></div>
<div class="config-option" id="row1"><button id="near"/></div>
<div class="config-option" id="row2"><button id="far"/></div>
<div class="config-option" id="row3"><input type="range" id="volume" min="0" max="100" step="5" value="40"/></div>
<div class="config-option" id="row4"><button id="last"/></div>
</div>
</panel><panel/><panel/><panel/><panel/></tabset>
</body></rml>)";

// Every test here starts from one engine, one shown document and boxes placed at known pixels, so
// each expected focus can be worked out from the numbers in SetUp. Events go in through
// route_nav_event with an explicit time, and the outcome is read from the focused element and from
// the state kept in the host.
class MenuNavigation : public MenuTest {
protected:
    static void SetUpTestSuite() {
        MenuTest::SetUpTestSuite();
        // The controller subsystem is started once for the suite, because the virtual pads of
        // single tests are opened as game controllers and need it running.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }

    void SetUp() override {
        MenuTest::SetUp();
        host.engine = std::make_unique<doc::Engine>(&system, &files);
        host.context = host.engine->create_context("zanth-ui", {1280, 720});
        std::string error;
        host.settings_doc = host.context->load_document(document_text, "settings.rml", &error);
        ASSERT_NE(host.settings_doc, nullptr) << error;
        host.settings_doc->show();
        // The update comes before the placing, so that the boxes set by hand are the ones
        // navigation measures.
        host.context->update();
        // The list shows 300 pixels of its 1000; rows are 40 high from y 100 on, the last far below.
        place(by_id("list"), 0, 100, 1280, 300);
        by_id("list").set_scroll_size({1280, 1000});
        place_row("row0", 100, {{"b0", 100, 200}, {"b0_side", 400, 100}});
        place_row("row1", 150, {{"near", 600, 100}});
        place_row("row2", 160, {{"far", 150, 100}});
        place_row("row3", 260, {{"volume", 100, 200}});
        place_row("row4", 900, {{"last", 100, 200}});
        doc::Element& volume = by_id("volume");
        // The track is no element of the document text but a child of the slider itself, so it is
        // searched by tag. It gets the slider's own span, x 100 to 300, which the click test
        // converts into values.
        for (int i = 0; i < volume.child_count(true); ++i) {
            if (volume.child(i)->tag() == "slidertrack") place(*volume.child(i), 100, 260, 200, 30);
        }
    }
    void TearDown() override {
        // The stick keeps its direction across tests as it does across openings: centre it.
        for (const int axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY}) {
            SDL_Event centre{};
            centre.type = SDL_CONTROLLERAXISMOTION;
            centre.caxis.axis = static_cast<Uint8>(axis);
            route_nav_event(host, centre, 0);
        }
        // The centring events above are routed while the document is still loaded; only then is it
        // dropped.
        host.context->unload_all_documents();
        MenuTest::TearDown();
    }

    struct Placed {
        const char* id;
        float x, width;
    };
    // The row and its children take the same y and the height 30, in the same coordinates as the
    // list and not as offsets inside the row. A row placed at 100 therefore ends at 130.
    void place_row(const std::string& row, float y, std::vector<Placed> children) {
        place(by_id(row), 0, y, 1280, 30);
        for (const Placed& child : children) place(by_id(child.id), child.x, y, child.width, 30);
    }
    // A missing id fails the test but still returns a usable reference, the document itself, so
    // the lines after it run on without a null pointer. It needs the document that SetUp loaded.
    doc::Element& by_id(const std::string& id) {
        doc::Element* element = host.settings_doc->element_by_id(id);
        if (element == nullptr) ADD_FAILURE() << "no element #" << id;
        return element != nullptr ? *element : *host.settings_doc;
    }
    std::string focus() const { return host.context->focus_element()->id(); }

    // The engine inside the host keeps using these two, so they are declared before it: members
    // die in reverse order, and the host must go first.
    doc::testing::RecordingSystem system;
    doc::testing::MemoryFiles files;
    MenuHost host;
};

// The scancode is looked up from the key code, so both fields agree. The modifiers are written
// afterwards because key_down takes none.
SDL_Event key(SDL_Keycode code, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event event = key_down(SDL_GetScancodeFromKey(code), code, repeat);
    event.key.keysym.mod = mod;
    return event;
}

// b0 spans x 100 to 300. The far button, 150 to 250, lies under it, while near starts at 600 and
// does not. Candidates within 16 pixels of the closest one count as equally close, and overlap
// decides between them: with near at 150, far still wins at 166, but at 167 it is 17 behind and
// distance decides.
TEST_F(MenuNavigation, DownPicksTheOverlappingCandidateWithinTheBandAndSkipsTheSameParent) {
    const struct {
        float far_y;
        const char* chosen;
    } rows[] = {
        {160, "far"},  // 10 vs 20 pixels: both in the band, the one that overlaps wins
        {166, "far"},  // 26 is still within 16 of 10
        {167, "near"}, // 27 is not
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.far_y);
        place_row("row2", row.far_y, {{"far", 150, 100}});
        // The focus is put back each round, since the previous key press moved it.
        by_id("b0").focus(true);
        EXPECT_TRUE(route_nav_event(host, key(SDLK_DOWN), 0));
        EXPECT_EQ(focus(), row.chosen);
    }
    // The far button still stands at 167, from the last round of the table.
    by_id("far").focus(true);
    route_nav_event(host, key(SDLK_UP), 0);
    EXPECT_EQ(focus(), "b0");
    EXPECT_TRUE(by_id("b0").is_pseudo_class_set("focus-visible"));
    // A second button of b0's row, placed just below it and over it: never the target.
    place(by_id("b0_side"), 100, 135, 100, 30);
    // b0_side now starts 5 pixels under b0 and overlaps it, so it would win on both counts if
    // siblings were allowed. With it passed over, near wins again because far is still 17 pixels
    // behind.
    by_id("b0").focus(true);
    route_nav_event(host, key(SDLK_DOWN), 0);
    EXPECT_EQ(focus(), "near");
}

// With no candidate below, the key is still used to bring the focused element into view. The list
// ends at y 400 and the last button at 930, so the offset becomes 530, within the 700 that a
// content height of 1000 leaves to scroll.
TEST_F(MenuNavigation, TheLastRowKeepsTheFocusAndScrollsIntoView) {
    by_id("last").focus(true);
    // Focusing alone must not have scrolled, or the check after the key press would prove nothing.
    ASSERT_EQ(by_id("list").scroll_offset().y, 0.0f);
    route_nav_event(host, key(SDLK_DOWN), 0);
    EXPECT_EQ(focus(), "last");
    EXPECT_EQ(by_id("list").scroll_offset().y, 900.0f + 30.0f - 400.0f);
}

// A false return means that navigation left the event alone, and the focus check after the four
// calls shows that none of them moved anything. Shift is the one modifier tried here that does not
// block an arrow: from far the focus goes down to the slider.
TEST_F(MenuNavigation, ModifiedArrowsAndOtherKeysGoToTheContext) {
    by_id("far").focus(true);
    EXPECT_FALSE(route_nav_event(host, key(SDLK_DOWN, KMOD_LCTRL), 0));
    EXPECT_FALSE(route_nav_event(host, key(SDLK_DOWN, KMOD_RALT), 0));
    EXPECT_FALSE(route_nav_event(host, key(SDLK_DOWN, KMOD_LGUI), 0));
    EXPECT_FALSE(route_nav_event(host, key(SDLK_LEFT), 0));
    EXPECT_EQ(focus(), "far");
    EXPECT_TRUE(route_nav_event(host, key(SDLK_DOWN, KMOD_LSHIFT), 0));
    EXPECT_EQ(focus(), "volume");
}

// Each of the three keys gives one click on a focused button. On a slider, or when the root has
// the focus, nothing is activated and false comes back, both from the key route and from
// activate_focused called directly.
TEST_F(MenuNavigation, ReturnSpaceAndKeypadEnterClickButNotASlider) {
    int clicks = 0;
    struct Counter : doc::EventListener {
        int* count;
        explicit Counter(int* c) : count(c) {}
        void process_event(doc::Event&) override { ++*count; }
    } counter(&clicks);
    by_id("b0").add_event_listener("click", &counter);
    by_id("b0").focus(true);
    for (const SDL_Keycode code : {SDLK_RETURN, SDLK_SPACE, SDLK_KP_ENTER}) EXPECT_TRUE(route_nav_event(host, key(code), 0));
    EXPECT_FALSE(route_nav_event(host, key(SDLK_RETURN, KMOD_NONE, true), 0)) << "a repeat is no activation";
    EXPECT_EQ(clicks, 3);
    // The listener is a local object while the document lives until TearDown, so it is taken off
    // before the test body ends.
    by_id("b0").remove_event_listener("click", &counter);

    by_id("volume").focus(true);
    EXPECT_FALSE(route_nav_event(host, key(SDLK_RETURN), 0));
    EXPECT_FALSE(activate_focused(host));
    host.context->root().focus();
    EXPECT_FALSE(activate_focused(host));
}

// Two thresholds keep a stick that trembles near one limit from firing again and again. Between
// 8000 and 16000 the previous direction stands: 8000 gives 0 at the start but 1 after 16001. The
// negative side mirrors this down to -32768, the lowest value an axis can report.
TEST_F(MenuNavigation, TheStickTurnsOnBeyond16000AndOffAt7999) {
    const struct {
        int value;
        int direction;
    } steps[] = {{8000, 0}, {16000, 0}, {16001, 1}, {9000, 1}, {15000, 1}, {8000, 1},
                 {7999, 0}, {-16001, -1}, {-8000, -1}, {-7999, 0}, {-32768, -1}, {0, 0}};
    int direction = 0;
    for (const auto& step : steps) {
        // The result is fed back as the previous direction, so the order of the steps is part of
        // the test.
        direction = stick_direction(step.value, direction);
        EXPECT_EQ(direction, step.direction) << step.value;
    }

    VirtualPad pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    by_id("b0").focus(true);
    std::vector<std::string> focus_after;
    // The same thresholds through real controller events: 17000 moves from b0 to far, the values
    // down to 8000 hold, 7999 releases, and the second 17000 moves on to the slider. All events
    // carry time 0, so no move here can come from a repeat.
    for (const Sint16 value : {17000, 9000, 15000, 9000, 7999, 17000}) {
        for (const SDL_Event& event : pad.axis(SDL_CONTROLLER_AXIS_LEFTY, value))
            EXPECT_TRUE(route_nav_event(host, event, 0));
        focus_after.push_back(focus());
    }
    EXPECT_THAT(focus_after, ::testing::ElementsAre("far", "far", "far", "far", "far", "volume"));
    // The stick is held as the matching arrow key code; 0 stands for no held direction.
    EXPECT_EQ(host.held_nav_key, SDLK_DOWN);
    for (const SDL_Event& event : pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0)) route_nav_event(host, event, 0);
    EXPECT_EQ(host.held_nav_key, 0);
}

// The tops are 100, 140, 180, 220 and 260. The 40 pixels between them exceed the 16-pixel band, so
// only the next row can be chosen.
TEST_F(MenuNavigation, AHeldDirectionRepeatsAfterHalfASecondThenEvery50Milliseconds) {
    // A column of rows 40 pixels apart, so that every move goes one row down.
    for (int i = 0; i < 5; ++i) place_row("row" + std::to_string(i), 100.0f + 40.0f * static_cast<float>(i),
                                          {{i == 0 ? "b0" : i == 1 ? "near" : i == 2 ? "far" : i == 3 ? "volume" : "last", 100, 200}});
    place(by_id("b0_side"), 400, 100, 100, 30);
    VirtualPad pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    by_id("b0").focus(true);
    // Times are in nanoseconds, so the milliseconds below are multiplied by a million.
    const std::int64_t t0 = 1'000'000'000;
    for (const SDL_Event& event : pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true)) route_nav_event(host, event, t0);
    std::vector<std::string> seen{focus()};
    // The press itself moves to near. At 499 nothing happens, 500 brings the first repeat to far,
    // 549 is 1 millisecond short, and 550 and 600 each bring one more row.
    for (const std::int64_t ms : {499, 500, 549, 550, 600}) {
        repeat_held_nav_key(host, t0 + ms * 1'000'000);
        seen.push_back(focus());
    }
    EXPECT_THAT(seen, ::testing::ElementsAre("near", "near", "far", "far", "volume", "last"));
    // A newer direction takes the repeat over; releasing the older one then changes nothing.
    for (const SDL_Event& event : pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true)) route_nav_event(host, event, t0);
    // The up press has already moved the focus from last to the slider, and up is now the held
    // key, so letting go of down must not clear it.
    for (const SDL_Event& event : pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false)) route_nav_event(host, event, t0);
    EXPECT_EQ(host.held_nav_key, SDLK_UP);
    for (const SDL_Event& event : pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false)) route_nav_event(host, event, t0);
    EXPECT_EQ(host.held_nav_key, 0);
    // Ten seconds is far past any repeat delay, yet the focus stays on the slider because nothing
    // is held any more.
    repeat_held_nav_key(host, t0 * 10);
    EXPECT_EQ(focus(), "volume");
}

// From tab 0 the left shoulder wraps to 4 and the right one wraps back to 0. Press and release are
// both consumed, but only one of the two changes the tab.
TEST_F(MenuNavigation, ShouldersCycleTheTabsAndWrap) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    auto* tabs = dynamic_cast<doc::TabSet*>(&by_id("config_tabset"));
    ASSERT_NE(tabs, nullptr);
    const struct {
        SDL_GameControllerButton button;
        int tab;
    } presses[] = {{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0},
                   {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1}, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0}};
    for (const auto& press : presses) {
        for (const bool down : {true, false}) {
            for (const SDL_Event& event : pad.button(press.button, down)) EXPECT_TRUE(route_nav_event(host, event, 0));
        }
        EXPECT_EQ(tabs->active_tab(), press.tab);
    }
    // The focus follows the tab change and ends on the tab that is now active.
    EXPECT_EQ(focus(), "tab_general");
    // Wrapping belongs to the shoulder buttons alone. The valid indices are 0 to 4, and select_tab
    // ignores one outside them.
    select_tab(*host.settings_doc, 5);
    select_tab(*host.settings_doc, -1);
    EXPECT_EQ(tabs->active_tab(), 0);
}

// The value is the share of the 200-pixel track left of x, rounded to the step of 5 and kept
// between 0 and 100. So 300 gives 100, 204.8 gives 52.4 and rounds to 50, 40 lies before the track
// and gives 0, and 130 gives 15.
TEST_F(MenuNavigation, ASliderClickTakesTheValueAtItsPlaceOnTheTrack) {
    const struct {
        float x;
        const char* value;
    } clicks[] = {{300, "100"}, {100 + 200 * 0.524f, "50"}, {40, "0"}, {130, "15"}};
    std::vector<std::string> changes;
    struct Recorder : doc::EventListener {
        std::vector<std::string>* out;
        explicit Recorder(std::vector<std::string>* o) : out(o) {}
        void process_event(doc::Event& event) override { out->push_back(event.parameters().at("value").to_string()); }
    } recorder(&changes);
    by_id("volume").add_event_listener("change", &recorder);
    // The click passes only an x, so the slider is found through the element under the mouse. The
    // point 200, 275 lies inside its box.
    host.context->process_mouse_move(200, 275, 0);
    for (const auto& click : clicks) {
        set_range_from_click(host, click.x);
        EXPECT_EQ(by_id("volume").attribute_or("value", ""), click.value) << click.x;
    }
    set_range_from_click(host, 130); // unchanged: no change event
    EXPECT_THAT(changes, ::testing::ElementsAre("100", "50", "0", "15"));
    host.context->process_mouse_move(200, 115, 0); // a button is no slider
    set_range_from_click(host, 300);
    EXPECT_EQ(by_id("volume").attribute_or("value", ""), "15");
    by_id("volume").remove_event_listener("change", &recorder);
}

} // namespace menu_navigation_test
} // namespace zanth::ui::testing
