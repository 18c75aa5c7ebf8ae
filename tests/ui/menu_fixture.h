// SDL on its dummy video driver, and the menu's shared state (the controls page's with it) back at its
// start values around every test.
#pragma once

#include "ui/controls_page.h"
#include "ui/event_queue.h"
#include "ui/menu_state.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace zanth::ui::testing {

// Takes no lock, not even click_mutex for the pending click, so no draw may be running on another
// thread meanwhile.
inline void reset_menu_state() {
    MenuState& state = menu_state();
    state.menu_open = false;
    state.ui_active = false;
    state.hint_visible = false;
    state.hint_scheduled = false;
    state.shared_hint_start_ns = 0;
    state.shared_hint_end_ns = 0;
    state.capturing = false;
    // -1 means that no tab is requested; 0 would ask for the first tab.
    state.requested_tab = -1;
    state.current_tab = 0;
    state.pending_click_id.clear();
    state.focus_id.clear();
    // Called only to empty the queue; the events returned are dropped.
    take_menu_events();
    reset_controls_page();
}

class MenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // SDL chooses its video driver during initialisation, so this has to come first; the final
        // 1 overrides a value already set.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    void SetUp() override { reset_menu_state(); }
    void TearDown() override { reset_menu_state(); }
};

inline SDL_Event key_down(SDL_Scancode scancode, SDL_Keycode key, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = key;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

// Press and release differ only in the event type; cbutton.state is not set, so code that reads it
// needs more than this.
inline SDL_Event pad_button(Uint8 button, bool down = true) {
    SDL_Event event{};
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.button = button;
    return event;
}

// Fills in the type alone; a test that needs a position or other details sets them on the result.
inline SDL_Event of_type(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

} // namespace zanth::ui::testing
