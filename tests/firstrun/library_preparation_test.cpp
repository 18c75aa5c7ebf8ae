// Game-library preparation with fake reuse and build services: when it builds, on which
// thread, the building page with Cancel, the failure pages and Retry. The window draws into
// memory and is driven by window scripts.
#include "firstrun/library_preparation.h"

#include "firstrun/build_progress.h"
#include "firstrun/failure_kind.h"
#include "firstrun/ui_script.h"
#include "gamedata/editions.h"
#include "process_log.h"
#include "temp_folder.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace library_preparation_test {

namespace fs = std::filesystem;
using namespace zanth;
using namespace zanth::firstrun;

// The numeric kind that a build leaves in its progress picks the page. Each page also places the
// message differently: whole on the disk page, followed by advice on the compiler page, split in
// two on the general page.
TEST(FailurePage, ChosenByTheFailureKind) {
    const ui::Page disk = make_failure_page(static_cast<int32_t>(FailureKind::disk_full), "Only 3 MB free.");
    EXPECT_EQ(disk.id, "disk_full");
    EXPECT_EQ(disk.title, "Not enough disk space");
    EXPECT_EQ(disk.kind, ui::kind_red);
    EXPECT_EQ(disk.text, "Only 3 MB free.");
    // An ASSERT, because indexing a shorter list below would be undefined behaviour.
    ASSERT_EQ(disk.buttons.size(), 2u);
    EXPECT_EQ(disk.buttons[0].id, "retry");
    EXPECT_TRUE(disk.buttons[0].primary);
    EXPECT_EQ(disk.buttons[1].id, "quit");

    const ui::Page compiler = make_failure_page(static_cast<int32_t>(FailureKind::no_compiler), "No clang.");
    EXPECT_EQ(compiler.id, "no_compiler");
    EXPECT_EQ(compiler.kind, ui::kind_orange);
    EXPECT_EQ(compiler.text,
              "No clang.\n\nUnzip the app again (all of it, including the resources folder next "
              "to the program), then click Retry.");

    // The message is cut after its first line: "Compiling failed." becomes the text and "file.c:1:
    // error" the detail, without the line breaks at the end.
    const ui::Page failed = make_failure_page(static_cast<int32_t>(FailureKind::build_failed),
                                              "Compiling failed.\nfile.c:1: error\n\n");
    EXPECT_EQ(failed.id, "build_failed");
    EXPECT_EQ(failed.title, "The game could not be prepared");
    EXPECT_EQ(failed.text, "Compiling failed.");
    EXPECT_EQ(failed.detail, "file.c:1: error");
    EXPECT_EQ(failed.hint, "The full log is first-run.log in the log folder.");
    ASSERT_EQ(failed.buttons.size(), 3u);
    EXPECT_EQ(failed.buttons[0].id, "open_logs");
    EXPECT_EQ(failed.buttons[1].id, "retry");
    EXPECT_EQ(failed.buttons[2].id, "quit");
    // Any other kind gets the general page.
    EXPECT_EQ(make_failure_page(0, "x").id, "build_failed");
}

// Counts the calls into the fake services and records what they were given.
struct Fakes {
    // Both counters are raised before the call, so `current` and `build` see 1 on their first
    // call.
    int current_calls = 0;
    int prepare_calls = 0;
    // One entry for each reuse check, not for each build.
    std::vector<bool> rebuild_seen;
    // Written on whichever thread runs the build. Neither this nor progress_seen is atomic, so the
    // tests read them only after run() has returned.
    std::thread::id prepare_thread;
    bool progress_seen = false;
    // By default nothing is current and the build succeeds, so a test that replaces neither
    // function goes through exactly one build.
    std::function<bool(int)> current = [](int) { return false; };
    std::function<bool(const BuildOptions&, std::string&, int)> build = [](const BuildOptions&, std::string&,
                                                                           int) { return true; };

    // The lambdas hold `this`, so the Fakes object must stay in place for as long as the services
    // are in use. They look up `current` and `build` at each call, which lets a test swap them
    // between two runs.
    LibraryServices services() {
        return {[this](const VersionInfo&, const Params&, const BuildOptions& options, std::string& reason) {
                    rebuild_seen.push_back(options.rebuild);
                    reason = "no library yet";
                    return current(++current_calls);
                },
                [this](const VersionInfo&, const fs::path& rom, const Params&, const BuildOptions& options,
                       std::string& error) {
                    // run() passes editions().front(), so the build has to be given the ROM file
                    // named after that edition's id.
                    EXPECT_EQ(rom.filename().string(), std::string(editions().front().game_id) + ".z64");
                    prepare_thread = std::this_thread::get_id();
                    // Progress is handed over only when a page shows the build. The fake builds
                    // that dereference options.progress therefore belong to tests with an open
                    // window.
                    progress_seen = options.progress != nullptr;
                    return build(options, error, ++prepare_calls);
                }};
    }
};

class LibraryPreparation : public ::testing::Test {
protected:
    void SetUp() override {
        test::process_log_folder();
        // Environment variables belong to the whole process. They are cleared before and after
        // each test, so that no script or idle setting reaches the next window.
        unsetenv("ZANTH_UI_ACTIONS");
        unsetenv("ZANTH_UI_IDLE_S");
        params.settings_folder = folder.path();
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        // The event queue is shared in the same way: a click left over from one test could
        // otherwise press a button in another.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // The window goes first, because its software renderer draws into surface_ and the surface
        // has to outlive it.
        ui.window.close();
        if (surface_ != nullptr) SDL_FreeSurface(surface_);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        unsetenv("ZANTH_UI_ACTIONS");
        unsetenv("ZANTH_UI_IDLE_S");
    }
    // An open window that draws into memory, running `script`.
    void open_scripted_window(const char* script) {
        params.window = true;
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, ui::layout_width, ui::layout_height, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        // A software renderer on a plain surface needs no display, so these tests can run without
        // a screen.
        ui.window.renderer = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(ui.window.renderer, nullptr);
        // The variable has to be set before load_script fills the window's queue from it.
        setenv("ZANTH_UI_ACTIONS", script, 1);
        ui::load_script(ui.window);
    }
    // The same fakes serve each call, so the counters keep adding up when a test runs the step
    // twice.
    int run() { return build_library(ui, params, editions().front(), fakes.services()); }

    test::TempFolder folder;
    Params params;
    // Keeps a pointer to params, so it is declared after params and destroyed before it.
    Ui ui{&params};
    Fakes fakes;

private:
    // Owned by the fixture, as the renderer does not free it. Stays null in tests without a
    // window.
    SDL_Surface* surface_ = nullptr;
};

TEST_F(LibraryPreparation, CurrentLibraryIsLoadedWithoutABuild) {
    fakes.current = [](int) { return true; };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fakes.prepare_calls, 0);
}

// A library named in game_lib is checked but not replaced by a build. The reason from the check
// goes to stderr below a heading with the edition's title.
TEST_F(LibraryPreparation, ExplicitLibraryThatIsNotCurrentIsNeverBuilt) {
    params.build.game_lib = "/nowhere/game.so";
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), exit_not_prepared);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[zanth] cannot prepare the game for " + std::string(editions().front().title) +
                       ":\nno library yet\n");
    EXPECT_EQ(fakes.prepare_calls, 0);
}

TEST_F(LibraryPreparation, ConsoleBuildRunsOnThisThread) {
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fakes.prepare_calls, 1);
    EXPECT_EQ(fakes.prepare_thread, std::this_thread::get_id());
    EXPECT_FALSE(fakes.progress_seen);

    // Second run with the same fixture: now the build's own error has to follow the heading, not
    // the "no library yet" from the reuse check.
    fakes.build = [](const BuildOptions&, std::string& error, int) {
        error = "the compiler failed";
        return false;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), exit_not_prepared);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(":\nthe compiler failed\n"), std::string::npos);
}

// With `live` set, the reuse check is skipped and the build stays on the calling thread, even
// though a window is open.
TEST_F(LibraryPreparation, LiveGamePreparesOnThisThreadWithoutAPage) {
    params.build.live = true;
    open_scripted_window("click=cancel");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fakes.current_calls, 0);
    EXPECT_EQ(fakes.prepare_thread, std::this_thread::get_id());
    EXPECT_FALSE(fakes.progress_seen);
    EXPECT_EQ(ui.window.queue.size(), 1u); // the script never ran
}

TEST_F(LibraryPreparation, FailedBuildPageThenRetryBuildsAgainWithoutForcing) {
    params.build.rebuild = true;
    // Clicking open_logs leaves the failure page up, so the second waitpage meets the same page
    // again before retry is clicked.
    open_scripted_window("waitpage=build_failed|click=open_logs|waitpage=build_failed|click=retry");
    fakes.build = [](const BuildOptions& options, std::string& error, int call) {
        if (call > 1) return true;
        error = "Compiling failed.\ndetail line";
        // The error string holds only words; the kind travels through the progress object.
        options.progress->failure_kind.store(static_cast<int32_t>(FailureKind::build_failed));
        return false;
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fakes.prepare_calls, 2);
    EXPECT_NE(fakes.prepare_thread, std::this_thread::get_id());
    EXPECT_TRUE(fakes.progress_seen);
    // The forced rebuild counts for the first attempt only. After Retry the reuse check runs again
    // with rebuild off, and since the fake still finds nothing current, a second build follows.
    EXPECT_EQ(fakes.rebuild_seen, (std::vector<bool>{true, false}));
    EXPECT_NE(out.find("click=retry on page 'build_failed'"), std::string::npos) << out;
    EXPECT_TRUE(ui.window.is_open()); // the first-run step closes it
}

TEST_F(LibraryPreparation, QuitOnTheFailurePageEndsWithTen) {
    open_scripted_window("waitpage=build_failed|click=quit");
    // This build sets no failure kind, and the general page still appears.
    fakes.build = [](const BuildOptions&, std::string& error, int) {
        error = "broken";
        return false;
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), exit_quit);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ui.window.is_open());
}

// run() has to wait for the build thread to finish: saw_cancel is set there and read right after
// run() returns. The error of a cancelled build leads to no failure page.
TEST_F(LibraryPreparation, CancelWaitsForTheBuildAndEndsWithTen) {
    open_scripted_window("waitpage=building|click=cancel");
    std::atomic<bool> saw_cancel{false};
    fakes.build = [&saw_cancel](const BuildOptions& options, std::string& error, int) {
        // The deadline keeps a lost cancel from hanging the test. The loop then ends after 30
        // seconds with saw_cancel still false, and the check below fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (options.progress->cancel.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        saw_cancel = options.progress->cancel.load() != 0;
        error = "cancelled";
        return false;
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), exit_quit);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(saw_cancel);
    EXPECT_FALSE(ui.window.is_open());
}

} // namespace library_preparation_test
