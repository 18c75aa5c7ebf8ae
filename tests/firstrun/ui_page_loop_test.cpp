/*
 * Puts events into SDL's own queue, lets run_page work through them on a test window, and checks
 * which button, drop or condition ended the page. Events go in before the run, or from inside the
 * done condition when the page must have been drawn first. A condition that counts frames bounds
 * every run, so input that chooses nothing shows up as result_done instead of a hang. Window and
 * event queue outlive a single run, and several tests check what carries over.
 */
#include "firstrun/ui_page_loop.h"
#include "surface_window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace zanth::ui {
namespace ui_page_loop_test {

using test::SurfaceWindow;

// SDL copies the event into its queue, so the local may go out of scope before the page loop reads
// it.
void push_key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

void push_mouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    SDL_PushEvent(&event);
}

void push_drop(const char* name) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    // The receiver of a drop event releases the name with SDL_free, so it has to be a copy from
    // SDL's allocator.
    event.drop.file = SDL_strdup(name);
    SDL_PushEvent(&event);
}

void push_type(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
}

// Ends a page that would otherwise wait for ever, on the frame after `frames` frames.
DoneCondition after_frames(int frames, std::function<void(int)> each = {}) {
    // The count is shared because std::function may copy the lambda, and every copy has to go on
    // with the same number. `each` gets the frame number, from 1, before the test: with frames = 4
    // the fifth call is the first to return true, with 0 the first call is.
    auto count = std::make_shared<int>(0);
    return [=](const Page&) {
        ++*count;
        if (each) each(*count);
        return *count > frames;
    };
}

class PageLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(surface.ready());
        unsetenv("ZANTH_UI_ACTIONS");
        unsetenv("ZANTH_UI_IDLE_S");
    }
    PageResult run(Page& page, const DoneCondition& done) { return run_page(surface.window, page, done); }

    SurfaceWindow surface;
};

Page three_buttons(bool second_primary = true, bool third_primary = false) {
    Page page("keys", "Keys", kind_plain, "text");
    page.buttons = {{"a", "A", false}, {"b", "B", second_primary}, {"c", "C", third_primary}};
    return page;
}

TEST_F(PageLoop, KeysMoveTheFocusAndChoose) {
    struct Case {
        std::vector<std::pair<SDL_Keycode, Uint16>> keys;
        const char* chosen;
    };
    // The focus starts on the primary b and wraps at both ends: Right twice goes b, c, a, and
    // Shift+Tab twice goes b, a, c. Each list ends with the key that chooses, so no key is left
    // over for the next case.
    const std::vector<Case> cases = {
        {{{SDLK_RETURN, KMOD_NONE}}, "b"},
        {{{SDLK_SPACE, KMOD_NONE}}, "b"},
        {{{SDLK_KP_ENTER, KMOD_NONE}}, "b"},
        {{{SDLK_TAB, KMOD_NONE}, {SDLK_RETURN, KMOD_NONE}}, "c"},
        {{{SDLK_RIGHT, KMOD_NONE}, {SDLK_RIGHT, KMOD_NONE}, {SDLK_RETURN, KMOD_NONE}}, "a"},
        {{{SDLK_TAB, KMOD_LSHIFT}, {SDLK_RETURN, KMOD_NONE}}, "a"},
        {{{SDLK_TAB, KMOD_RSHIFT}, {SDLK_TAB, KMOD_RSHIFT}, {SDLK_RETURN, KMOD_NONE}}, "c"},
        {{{SDLK_LEFT, KMOD_NONE}, {SDLK_LEFT, KMOD_NONE}, {SDLK_RETURN, KMOD_NONE}}, "c"},
    };
    for (const Case& c : cases) {
        Page page = three_buttons();
        for (auto [key, mod] : c.keys) push_key(key, mod);
        EXPECT_EQ(run(page, after_frames(50)).id, c.chosen);
    }
    // With two primary buttons the focus starts on the later one.
    Page page = three_buttons(true, true);
    push_key(SDLK_RETURN);
    EXPECT_EQ(run(page, after_frames(50)).id, "c");
}

TEST_F(PageLoop, EscapeChoosesTheFirstCancelOrQuitButton) {
    Page quit_only("p", "P", kind_plain, "");
    quit_only.buttons = {{"retry", "Retry", true}, {"quit", "Quit", false}};
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(run(quit_only, after_frames(50)).id, "quit");

    Page both("p", "P", kind_plain, "");
    // Cancel is the primary button here and still loses to Quit, which comes first in the list.
    both.buttons = {{"quit", "Quit", false}, {"cancel", "Cancel", true}};
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(run(both, after_frames(50)).id, "quit");

    Page neither("p", "P", kind_plain, "");
    neither.buttons = {{"retry", "Retry", true}};
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(run(neither, after_frames(2)).id, result_done);
}

TEST_F(PageLoop, APageWithoutButtonsIgnoresKeysAndEndsByItsCondition) {
    Page page("waiting", "Waiting", kind_plain, "");
    for (SDL_Keycode key : {SDLK_RETURN, SDLK_SPACE, SDLK_ESCAPE, SDLK_TAB, SDLK_LEFT}) push_key(key);
    PageResult result = run(page, after_frames(3));
    EXPECT_EQ(result.id, result_done);
    EXPECT_EQ(result.path, "");
}

TEST_F(PageLoop, AClickChoosesOnlyWhenPressedAndReleasedOverTheSameButton) {
    // Buttons "Retry" at 600..708 and "Quit" at 724..820, y 516..560.
    Page page("p", "P", kind_plain, "");
    page.buttons = {{"retry", "Retry", true}, {"quit", "Quit", false}};
    // Events are pushed once the first frame has been drawn, as a player's would come.
    auto press_and_release = [](int down_x, int up_x) {
        return [=](int frame) {
            if (frame != 2) return;
            push_mouse(SDL_MOUSEMOTION, down_x, 530);
            push_mouse(SDL_MOUSEBUTTONDOWN, down_x, 530);
            // Leaving the button while the mouse is held does not cancel the press; only the
            // places of press and release count.
            push_mouse(SDL_MOUSEMOTION, 300, 300);
            push_mouse(SDL_MOUSEBUTTONUP, up_x, 530);
        };
    };
    EXPECT_EQ(run(page, after_frames(4, press_and_release(650, 770))).id, result_done);
    EXPECT_EQ(run(page, after_frames(4, press_and_release(770, 650))).id, result_done);
    // The right edge is exclusive: 819 is still on Quit and 707 on Retry, while 708 already falls
    // into the gap before 724.
    EXPECT_EQ(run(page, after_frames(4, press_and_release(770, 819))).id, "quit");
    EXPECT_EQ(run(page, after_frames(4, press_and_release(600, 707))).id, "retry");
    EXPECT_EQ(run(page, after_frames(4, press_and_release(708, 708))).id, result_done); // the gap
}

TEST_F(PageLoop, MouseCoordinatesAreScaledIntoLayoutUnits) {
    surface.window.in_scale = 2.0;
    Page page("p", "P", kind_plain, "");
    page.buttons = {{"retry", "Retry", true}, {"quit", "Quit", false}};
    auto click = [](int frame) {
        if (frame != 2) return;
        // Scaled by 2, (385, 265) becomes (770, 530), which is inside Quit; unscaled it would lie
        // on no button.
        push_mouse(SDL_MOUSEBUTTONDOWN, 385, 265);
        push_mouse(SDL_MOUSEBUTTONUP, 385, 265);
    };
    EXPECT_EQ(run(page, after_frames(4, click)).id, "quit");
}

TEST_F(PageLoop, ClosingAndQuittingEndThePage) {
    Page page("p", "P", kind_plain, "");
    page.buttons = {{"quit", "Quit", true}};
    push_type(SDL_QUIT);
    EXPECT_EQ(run(page, after_frames(50)).id, result_close);

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event other = close;
    other.window.event = SDL_WINDOWEVENT_RESIZED;
    SDL_PushEvent(&other);
    EXPECT_EQ(run(page, after_frames(2)).id, result_done);
    SDL_PushEvent(&close);
    EXPECT_EQ(run(page, after_frames(50)).id, result_close);
}

TEST_F(PageLoop, EachDroppedFileEndsOnePage) {
    Page page("p", "P", kind_plain, "");
    push_drop("/roms/first.z64");
    // Both files are queued before the first run, so the second has to stay in the queue when the
    // first ends its page.
    push_drop("/roms/second \xc3\xa9.z64");
    PageResult first = run(page, after_frames(50));
    EXPECT_EQ(first.id, result_drop);
    EXPECT_EQ(first.path, "/roms/first.z64");
    PageResult second = run(page, after_frames(50));
    EXPECT_EQ(second.id, result_drop);
    EXPECT_EQ(second.path, "/roms/second \xc3\xa9.z64");
    EXPECT_EQ(run(page, after_frames(1)).id, result_done);
}

TEST_F(PageLoop, APageIsAnnouncedOnceWhileItIsShownAgain) {
    Page welcome("welcome", "Choose your game", kind_plain, "");
    Page other("other", "Other page", kind_plain, "");
    testing::internal::CaptureStdout();
    run(welcome, after_frames(0));
    // The same page again prints nothing, but after another page it is announced anew, so four
    // runs give three lines.
    run(welcome, after_frames(0));
    run(other, after_frames(0));
    run(welcome, after_frames(0));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[ui] page welcome: Choose your game\n[ui] page other: Other page\n"
                   "[ui] page welcome: Choose your game\n");
}

TEST_F(PageLoop, TheDoneConditionEndsThePageBeforeItIsDrawn) {
    Page page("p", "P", kind_plain, "");
    page.buttons = {{"quit", "Quit", true}};
    // A leftover area over the whole layout would catch a click anywhere. The condition is true on
    // its first call, so the empty list below shows both that the old area is gone and that Quit
    // was not drawn.
    surface.window.hit_areas.push_back({{"stale", "Stale", false}, 0, 0, 860, 600});
    EXPECT_EQ(run(page, after_frames(0)).id, result_done);
    // The previous page's buttons never answer a click on this one.
    EXPECT_TRUE(surface.window.hit_areas.empty());
}

} // namespace ui_page_loop_test
} // namespace zanth::ui
