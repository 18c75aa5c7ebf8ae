/*
 * Checks which SDL events the menu takes from the game, when it owns the input, and what a
 * simulated click puts into SDL's queue. Tests set flags in the shared menu state, pass events to
 * filter_event, and read the outcome from its return value, is_open and take_menu_events. Taking
 * the events also empties the menu's queue, so each check of a count starts the next one from
 * zero.
 */
#include "menu_fixture.h"

#include "ui/menu_services.h"

#include <string>
#include <vector>

namespace zanth::ui::testing {
namespace input_routing_test {

using InputRouting = MenuTest;

const SDL_Event escape = key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);

// The rows pin down which rule wins. A capture in an open menu comes before the open and close
// keys, so even Escape is queued. Otherwise Escape and Back toggle the menu, B only closes it, and
// a repeated Escape is taken without effect. Other keyboard, text, mouse and controller input is
// queued while the menu is open; the remaining event types pass through.
TEST_F(InputRouting, TheRulesDecideEachEventInOrder) {
    struct Case {
        std::string what;
        bool open_before;
        bool capturing;
        SDL_Event event;
        // The expected return value of filter_event: true keeps the event from the game.
        bool taken;
        bool open_after;
        // Separate from taken, since an event that opens or closes the menu is taken but leaves
        // nothing in the queue.
        std::size_t queued;
    };
    const std::vector<Case> cases = {
        {"Escape opens", false, false, escape, true, true, 0},
        {"Escape closes", true, false, escape, true, false, 0},
        {"Escape is known by its scancode alone", false, false, key_down(SDL_SCANCODE_ESCAPE, SDLK_q), true,
         true, 0},
        {"the Escape key code on another scancode is a plain key", false, false,
         key_down(SDL_SCANCODE_Q, SDLK_ESCAPE), false, false, 0},
        {"a repeated Escape is swallowed", false, false, key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true),
         true, false, 0},
        {"a repeated Escape is swallowed while open", true, false,
         key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true), true, true, 0},
        {"Back opens", false, false, pad_button(SDL_CONTROLLER_BUTTON_BACK), true, true, 0},
        {"Back closes", true, false, pad_button(SDL_CONTROLLER_BUTTON_BACK), true, false, 0},
        {"B closes", true, false, pad_button(SDL_CONTROLLER_BUTTON_B), true, false, 0},
        {"B goes to the game while closed", false, false, pad_button(SDL_CONTROLLER_BUTTON_B), false, false,
         0},
        {"a capture sees Escape", true, true, escape, true, true, 1},
        {"a capture sees a repeated Escape", true, true, key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true),
         true, true, 1},
        {"a capture sees Back", true, true, pad_button(SDL_CONTROLLER_BUTTON_BACK), true, true, 1},
        {"a capture sees B", true, true, pad_button(SDL_CONTROLLER_BUTTON_B), true, true, 1},
        {"a capture flag alone does not keep Escape from opening", false, true, escape, true, true, 0},
        {"a bound key goes to the open menu", true, false, key_down(SDL_SCANCODE_X, SDLK_x), true, true, 1},
        {"a bound key goes to the game while closed", false, false, key_down(SDL_SCANCODE_X, SDLK_x), false,
         false, 0},
        {"key up", true, false, of_type(SDL_KEYUP), true, true, 1},
        {"text input", true, false, of_type(SDL_TEXTINPUT), true, true, 1},
        {"mouse button", true, false, of_type(SDL_MOUSEBUTTONDOWN), true, true, 1},
        {"wheel", true, false, of_type(SDL_MOUSEWHEEL), true, true, 1},
        {"controller axis", true, false, of_type(SDL_CONTROLLERAXISMOTION), true, true, 1},
        {"controller A", true, false, pad_button(SDL_CONTROLLER_BUTTON_A), true, true, 1},
        {"controller button up", true, false, pad_button(SDL_CONTROLLER_BUTTON_A, false), true, true, 1},
        {"text editing is not the menu's", true, false, of_type(SDL_TEXTEDITING), false, true, 0},
        {"window events are not the menu's", true, false, of_type(SDL_WINDOWEVENT), false, true, 0},
        {"joystick events are not the menu's", true, false, of_type(SDL_JOYBUTTONDOWN), false, true, 0},
        {"controller removal is not the menu's", true, false, of_type(SDL_CONTROLLERDEVICEREMOVED), false,
         true, 0},
        {"quit is not the menu's", true, false, of_type(SDL_QUIT), false, true, 0},
    };
    for (const Case& c : cases) {
        // Without this, the open flag or queued events of one row would decide the next.
        reset_menu_state();
        menu_state().menu_open = c.open_before;
        menu_state().capturing = c.capturing;
        EXPECT_EQ(filter_event(c.event), c.taken) << c.what;
        EXPECT_EQ(is_open(), c.open_after) << c.what;
        EXPECT_EQ(take_menu_events().size(), c.queued) << c.what;
    }
}

TEST_F(InputRouting, EscapeHeldDownTogglesOnce) {
    EXPECT_TRUE(filter_event(escape));
    // The count is odd on purpose of the check: if repeats toggled too, one press and five repeats
    // would make six toggles and leave the menu closed.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(filter_event(key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true)));
    EXPECT_TRUE(is_open());
    EXPECT_TRUE(take_menu_events().empty());
}

// The queue holds 256 events and keeps the oldest. Of the 300 motions sent, x = 0 to 255 stay and
// the last 44 are dropped, yet filter_event answers true for those as well, so the game doesn't
// see input meant for the open menu.
TEST_F(InputRouting, AFullQueueStillKeepsEventsFromTheGame) {
    menu_state().menu_open = true;
    SDL_Event motion = of_type(SDL_MOUSEMOTION);
    for (int i = 0; i < 300; ++i) {
        // Numbering the events by x shows afterwards which ones were kept.
        motion.motion.x = i;
        EXPECT_TRUE(filter_event(motion)) << i;
    }
    const std::vector<SDL_Event> queued = take_menu_events();
    ASSERT_EQ(queued.size(), 256u);
    EXPECT_EQ(queued.front().motion.x, 0);
    EXPECT_EQ(queued.back().motion.x, 255);
    EXPECT_TRUE(take_menu_events().empty());
    // Taking the events made room again, so the same motion that was dropped before is now queued.
    EXPECT_TRUE(filter_event(motion));
    EXPECT_EQ(take_menu_events().size(), 1u);
}

TEST_F(InputRouting, TheMenuOwnsTheScreenWhileOpenActiveOrWhileTheHintIsDue) {
    EXPECT_FALSE(owns_input());
    menu_state().menu_open = true;
    EXPECT_TRUE(owns_input());
    menu_state().menu_open = false;
    menu_state().ui_active = true;
    EXPECT_TRUE(owns_input());
    menu_state().ui_active = false;

    // The windows are laid around the current time because owns_input is given no time of its own
    // to test with.
    const std::int64_t now = steady_now_ns();
    struct Window {
        std::int64_t start;
        std::int64_t end;
        bool owns;
    };
    // In order: a window under way, one still to come, one already over, and an end of 0, which
    // means no hint even though the start has passed. The 60 s margins keep a slow run from
    // crossing an edge between taking the time and the check.
    for (const Window& w :
         {Window{now - 1'000'000'000, now + 60'000'000'000, true},
          Window{now + 60'000'000'000, now + 120'000'000'000, false},
          Window{now - 120'000'000'000, now - 60'000'000'000, false}, Window{now - 1, 0, false}}) {
        menu_state().shared_hint_start_ns = w.start;
        menu_state().shared_hint_end_ns = w.end;
        EXPECT_EQ(owns_input(), w.owns) << w.start - now << " " << w.end - now;
    }
}

TEST_F(InputRouting, PushClickPutsMotionDownAndUpIntoSdlsQueue) {
    // Events already waiting, such as those from starting the video driver, could otherwise be
    // picked up in place of the click's.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push_click(400, 300);
    std::vector<SDL_Event> events(3);
    // SDL_GETEVENT removes what it returns, in queue order. The type range from motion to wheel
    // also covers button down and up, so one call fetches all three.
    ASSERT_EQ(SDL_PeepEvents(events.data(), 3, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL), 3);
    EXPECT_EQ(events[0].type, SDL_MOUSEMOTION);
    EXPECT_EQ(events[0].motion.x, 400);
    EXPECT_EQ(events[0].motion.y, 300);
    // The pointer moves before the press, so no button is held yet.
    EXPECT_EQ(events[0].motion.state, 0u);
    // Index 1 is the press and index 2 the release; both must carry the position of the motion.
    for (int i : {1, 2}) {
        EXPECT_EQ(events[i].type, i == 1 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
        EXPECT_EQ(events[i].button.button, SDL_BUTTON_LEFT);
        EXPECT_EQ(events[i].button.state, i == 1 ? SDL_PRESSED : SDL_RELEASED);
        EXPECT_EQ(events[i].button.clicks, 1);
        EXPECT_EQ(events[i].button.x, 400);
        EXPECT_EQ(events[i].button.y, 300);
        EXPECT_EQ(events[i].button.which, 0u);
    }
}

} // namespace input_routing_test
} // namespace zanth::ui::testing
