/*
 * Tests the window scripts without the page loop: load_script turns ZANTH_UI_ACTIONS into a queue
 * on the window, and script_step works through it one frame at a time. The tests pass in the time
 * themselves, so pauses and deadlines are checked exactly and without real waiting. What lasts
 * between steps (the queue, next_action_at, retry_deadline, last_activity) sits in the window, so
 * the order and times of the steps in a test matter.
 */
#include "firstrun/build_progress.h"
#include "firstrun/page_draw.h"
#include "firstrun/ui_script.h"
#include "surface_window.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zanth::ui {
namespace ui_script_test {

using test::SurfaceWindow;

// Empty items are dropped, so the six pieces between the bars give four actions. Only the first
// '=' splits, which keeps "a=b" whole, and blanks stay part of the key.
TEST(UiScriptText, SplitsItemsAndKeys) {
    std::deque<ScriptAction> actions = parse_script("waitpage=welcome||shot=a=b|quit|key=|");
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].key, "waitpage");
    EXPECT_EQ(actions[0].value, "welcome");
    EXPECT_EQ(actions[1].key, "shot");
    EXPECT_EQ(actions[1].value, "a=b");
    EXPECT_EQ(actions[2].key, "quit");
    EXPECT_EQ(actions[2].value, "");
    EXPECT_EQ(actions[3].key, "key");
    EXPECT_TRUE(parse_script("|").empty());
    EXPECT_TRUE(parse_script("").empty());
    EXPECT_EQ(parse_script(" click = quit ")[0].key, " click ");
}

class UiScript : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(surface.ready());
        window().shown_page = page.id; // as the page loop sets it
        setenv("ZANTH_UI_SHOT_DIR", folder.path().c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a script left set would reach tests
        // that run later.
        unsetenv("ZANTH_UI_ACTIONS");
        unsetenv("ZANTH_UI_SHOT_DIR");
    }
    void script(const char* text) {
        setenv("ZANTH_UI_ACTIONS", text, 1);
        load_script(window());
    }
    Window& window() { return surface.window; }
    // Draws the page and runs one step at `now`, as the page loop does on a frame.
    bool step(double now, PageResult& result) {
        draw_page(window(), page, now);
        testing::internal::CaptureStdout();
        bool ended = script_step(window(), page, now, result);
        last_output = testing::internal::GetCapturedStdout();
        return ended;
    }

    SurfaceWindow surface;
    test::TempFolder folder;
    Page page{"welcome", "Choose your game", kind_plain, ""};
    std::string last_output;
};

TEST_F(UiScript, ClickEndsThePageWithTheButtonOnItsFirstFrame) {
    page.buttons = {{"choose", "Choose ROM...", true}, {"quit", "Quit", false}};
    script("click=quit");
    EXPECT_TRUE(window().scripted_flag);
    PageResult result;
    ASSERT_TRUE(step(100.0, result));
    EXPECT_EQ(result.id, "quit");
    EXPECT_EQ(last_output, "[ui] script: click=quit on page 'welcome'\n");
    EXPECT_DOUBLE_EQ(window().next_action_at, 100.3);
}

TEST_F(UiScript, AClickOnAMissingButtonIsRetriedAndGivenUpAfterTenSeconds) {
    page.buttons = {{"quit", "Quit", true}};
    script("click=retry|key=enter");
    PageResult result;
    // The first miss at 100.0 puts the deadline at 110.0, and tries follow 0.2 s apart. The one at
    // 109.9 is still in time and sets the next for 110.1; the step at 110.2 is past the deadline
    // and drops the action.
    EXPECT_FALSE(step(100.0, result));
    EXPECT_DOUBLE_EQ(window().next_action_at, 100.2);
    EXPECT_FALSE(step(100.1, result)); // not due yet
    EXPECT_EQ(last_output, "");
    EXPECT_FALSE(step(109.9, result));
    EXPECT_EQ(window().queue.size(), 2u);
    EXPECT_DOUBLE_EQ(window().next_action_at, 110.1);
    EXPECT_FALSE(step(110.2, result));
    EXPECT_EQ(last_output, "[ui] script: click=retry on page 'welcome'\n"
                           "[ui] script: gave up on click=retry (page 'welcome')\n");
    EXPECT_DOUBLE_EQ(window().retry_deadline, 0.0);
    // The next action runs on the next frame.
    ASSERT_TRUE(step(110.25, result));
    EXPECT_EQ(result.id, "quit");
}

TEST_F(UiScript, WaitpageWaitsForThePageAndPausesAfterIt) {
    script("waitpage=building|quit");
    PageResult result;
    EXPECT_FALSE(step(10.0, result));
    // A page is waited for longer than a button: 10.0 + 60 = 70.0. Once it is there the deadline
    // is cleared, and a pause of 0.5 s gives 10.2 + 0.5 = 10.7.
    EXPECT_DOUBLE_EQ(window().retry_deadline, 70.0);
    page.id = "building";
    EXPECT_FALSE(step(10.2, result));
    EXPECT_DOUBLE_EQ(window().retry_deadline, 0.0);
    EXPECT_DOUBLE_EQ(window().next_action_at, 10.7);
    ASSERT_TRUE(step(10.7, result));
    EXPECT_EQ(result.id, result_close);
}

TEST_F(UiScript, SmallActions) {
    PageResult result;
    script("wait=abc|wait=1.5|key=enter|key=escape");
    EXPECT_FALSE(step(1.0, result));
    EXPECT_DOUBLE_EQ(window().next_action_at, 1.0); // not a number: no wait
    EXPECT_FALSE(step(1.0, result));
    EXPECT_DOUBLE_EQ(window().next_action_at, 2.5);
    EXPECT_FALSE(step(2.5, result)); // "enter" on a page without buttons does nothing
    ASSERT_TRUE(step(2.5, result));  // the next action runs on the next frame
    // A scripted escape closes the page even without a cancel or quit button, where the page loop
    // ignores a real Escape key.
    EXPECT_EQ(result.id, result_close);

    page.buttons = {{"a", "A", false}, {"b", "B", false}};
    // A focus beyond the two buttons ends up on the last one, b, instead of reading past the list.
    window().focus = 7;
    script("key=enter");
    ASSERT_TRUE(step(3.0, result));
    EXPECT_EQ(result.id, "b");

    // Unlike the real key, a scripted space chooses nothing. Actions without effect are still used
    // up, so the drop behind them gets its turn.
    script("key=space|dance=1|drop=/roms/a b.z64");
    EXPECT_FALSE(step(4.0, result));
    EXPECT_FALSE(step(4.0, result));
    EXPECT_EQ(last_output, "[ui] script: dance=1 on page 'welcome'\n[ui] script: unknown action dance\n");
    ASSERT_TRUE(step(4.0, result));
    EXPECT_EQ(result.id, result_drop);
    EXPECT_EQ(result.path, "/roms/a b.z64");
}

TEST_F(UiScript, PickIsHandedOutOnce) {
    script("pick=/roms/game.z64");
    PageResult result;
    std::string path;
    // The path is not there until a step has run the action, and taking it clears it, so a second
    // choice needs its own pick.
    EXPECT_FALSE(window().take_scripted_pick(path));
    EXPECT_FALSE(step(1.0, result));
    ASSERT_TRUE(window().take_scripted_pick(path));
    EXPECT_EQ(path, "/roms/game.z64");
    EXPECT_FALSE(window().take_scripted_pick(path));
}

TEST_F(UiScript, IdlePagesTimeOutButProgressPagesNever) {
    script("|");
    EXPECT_TRUE(window().scripted_flag);
    EXPECT_TRUE(window().queue.empty());
    window().idle_limit = 20;
    window().last_activity = 100;
    // Exactly 20 s idle is still allowed; 20.5 s is too long.
    EXPECT_FALSE(script_idle_expired(window(), page, 120.0));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(script_idle_expired(window(), page, 120.5));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[ui] script: nothing left to do on page 'welcome' (waited 20 s)\n");
    firstrun::BuildProgress progress;
    page.progress = &progress;
    // A build may outlast the idle limit, so a page with progress does not expire even after 900
    // s.
    EXPECT_FALSE(script_idle_expired(window(), page, 1000.0));

    // While actions are queued the idle clock keeps restarting.
    page.progress = nullptr;
    script("click=nothing");
    EXPECT_FALSE(script_idle_expired(window(), page, 2000.0));
    EXPECT_DOUBLE_EQ(window().last_activity, 2000.0);

    // Without a script nothing ever times out.
    unsetenv("ZANTH_UI_ACTIONS");
    // The window keeps what it read before, so the script has to be loaded again to clear
    // scripted_flag.
    load_script(window());
    EXPECT_FALSE(window().scripted_flag);
    EXPECT_FALSE(script_idle_expired(window(), page, 1e9));
}

TEST_F(UiScript, IdleLimitComesFromTheEnvironment) {
    unsetenv("ZANTH_UI_IDLE_S");
    EXPECT_DOUBLE_EQ(idle_limit_from_env(), 20.0);
    setenv("ZANTH_UI_IDLE_S", "2.5", 1);
    EXPECT_DOUBLE_EQ(idle_limit_from_env(), 2.5);
    setenv("ZANTH_UI_IDLE_S", "soon", 1);
    // Text that is not a number gives 0, not the default of 20 for an unset variable.
    EXPECT_DOUBLE_EQ(idle_limit_from_env(), 0.0);
    // TearDown does not clear this variable, so it is removed here.
    unsetenv("ZANTH_UI_IDLE_S");
}

TEST_F(UiScript, ShotsAreBmpFilesOfTheDrawnFrame) {
    page.buttons = {{"quit", "Quit", true}};
    script("shot=welcome");
    PageResult result;
    EXPECT_FALSE(step(1.0, result));
    std::filesystem::path file = folder / "welcome.bmp";
    EXPECT_NE(last_output.find("[ui] shot welcome -> " + file.string() + " (ok)"), std::string::npos);
    SDL_Surface* shot = SDL_LoadBMP(file.c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, layout_width);
    EXPECT_EQ(shot->h, layout_height);
    SDL_FreeSurface(shot);
    EXPECT_DOUBLE_EQ(window().next_action_at, 1.1);
}

TEST_F(UiScript, ShotNamesThatAreNotPlainFileNamesAreRefused) {
    // The folder exists so that inner/shot could be written if it were let through; finding it
    // empty afterwards then proves the refusal.
    std::filesystem::create_directories(folder / "inner");
    double now = 1.0;
    for (const char* name : {"../outside", "inner/shot", "inner\\shot", "..", ""}) {
        script((std::string("shot=") + name).c_str());
        PageResult result;
        EXPECT_FALSE(step(now += 1.0, result));
        EXPECT_NE(last_output.find("refused; a shot name is a plain file name"), std::string::npos) << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder / "inner"));
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "outside.bmp"));

    unsetenv("ZANTH_UI_SHOT_DIR");
    script("shot=welcome");
    PageResult result;
    EXPECT_FALSE(step(now + 1.0, result));
    EXPECT_NE(last_output.find("[ui] shot welcome: ZANTH_UI_SHOT_DIR is not set\n"), std::string::npos);
}

TEST_F(UiScript, AShotThatCannotBeWrittenSaysWhy) {
    std::filesystem::create_directories(folder / "taken.bmp"); // a folder where the file should go
    script("shot=taken|quit");
    PageResult result;
    EXPECT_FALSE(step(1.0, result));
    EXPECT_NE(last_output.find("[ui] shot taken -> "), std::string::npos);
    EXPECT_EQ(last_output.find("(ok)"), std::string::npos);
    // A failed shot is reported and used up like any other, so the script goes on to quit.
    ASSERT_TRUE(step(2.0, result));
}

} // namespace ui_script_test
} // namespace zanth::ui
