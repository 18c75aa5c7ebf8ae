// The first-run window end to end: a stand-in first-run step (zanth_ui_driver) run under
// window scripts, its screenshots read back with ImageMagick, and its console fallback.
#include "platform/process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zanth::firstrun {
namespace ui_window_test {

namespace fs = std::filesystem;

struct DriverRun {
    int status = -1;
    std::string output;
};

// Runs the driver with a clean script environment plus `env` (words for env(1): its "-u"
// options first, then assignments).
DriverRun run_driver(const std::vector<std::string>& env, const std::vector<std::string>& args = {}) {
    // env(1) takes its "-u" options before any assignment.
    std::vector<std::string> command = {"env",
                                        "-u",
                                        "ZANTH_UI_ACTIONS",
                                        "-u",
                                        "ZANTH_UI_IDLE_S",
                                        "-u",
                                        "ZANTH_UI_SHOT_DIR",
                                        "-u",
                                        "SDL_VIDEODRIVER"};
    // The caller's words come directly after the fixed "-u" options, so a list that starts with
    // more of them still precedes the first assignment.
    command.insert(command.end(), env.begin(), env.end());
    // The X libraries keep allocations until exit.
    command.push_back("ASAN_OPTIONS=detect_leaks=0");
    command.push_back(ZANTH_UI_DRIVER);
    command.insert(command.end(), args.begin(), args.end());
    DriverRun run;
    // The output has to include stderr: the driver prints its "no stored ROM" line there, and the
    // fallback test looks for it.
    run.status = platform::run_process_captured(command, run.output);
    return run;
}

// The exit status is dropped, because compare also ends with a nonzero one when the pictures
// merely differ. A caller has to judge from the text whether the tool worked.
std::string tool_output(const std::vector<std::string>& command) {
    std::string output;
    platform::run_process_captured(command, output);
    return output;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class UiWindow : public ::testing::Test {
protected:
    void SetUp() override {
        rom = folder / "demo.z64";
        // The first four bytes are one of the byte orders the driver's check_rom accepts. The
        // temporary stream closes at the end of this statement, so the file is complete before the
        // driver reads it.
        std::ofstream(rom, std::ios::binary) << std::string("\x80\x37\x12\x40", 4) << std::string(60, '\0');
        fs::create_directories(shots);
    }
    void need_display() {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "needs a display; tools/test.sh runs under xvfb-run";
    }
    std::string actions(const std::string& script) { return "ZANTH_UI_ACTIONS=" + script; }
    std::string shot_dir() { return "ZANTH_UI_SHOT_DIR=" + shots.string(); }
    std::string size_of(const fs::path& bmp) {
        return tool_output({"identify", "-format", "%w %h", bmp.string()});
    }

    test::TempFolder folder;
    fs::path rom;
    // Built from folder, so it has to stay declared after it.
    fs::path shots = folder / "shots";
};

TEST_F(UiWindow, AScriptDropsTheRomAndTheBuildRunsBehindTheProgressPage) {
    need_display();
    // not-a-rom.txt is never created, so check_rom returns 1 and the read error page follows; the
    // second drop passes and starts the build. After the last shot the script is used up, but a
    // page with progress is exempt from the idle limit, so the build runs to its end.
    std::string script = "waitpage=welcome|shot=welcome|drop=" + folder.path().string() +
                         "/not-a-rom.txt|waitpage=rom_read_error|shot=refused|drop=" + rom.string() +
                         "|waitpage=building|shot=building";
    DriverRun run = run_driver({actions(script), shot_dir()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(has(run.output, "[ui] page welcome: Choose your game\n")) << run.output;
    EXPECT_TRUE(has(run.output, "[ui] page rom_read_error: That file could not be read\n")) << run.output;
    EXPECT_TRUE(has(run.output, "[ui] page building: Preparing Orlavel from your cartridge dump...\n"))
        << run.output;
    EXPECT_TRUE(has(run.output, "[ui-driver] game library ready")) << run.output;
    for (const char* name : {"welcome", "refused", "building"}) {
        fs::path bmp = shots / (std::string(name) + ".bmp");
        EXPECT_TRUE(has(run.output, "[ui] shot " + std::string(name) + " -> " + bmp.string() + " (ok)\n"))
            << run.output;
        EXPECT_EQ(size_of(bmp), "860 600") << name;
    }

    // The welcome page matches our reviewed picture of it, allowing a few stray pixels.
    std::string differing =
        tool_output({"compare", "-metric", "AE", "-fuzz", "2%",
                     std::string(ZANTH_SOURCE_DIR) + "/tests/firstrun/welcome_reference.png",
                     (shots / "welcome.bmp").string(), "null:"});
    ASSERT_FALSE(differing.empty());
    // compare counts the pixels that differ by more than the fuzz; 50 are allowed out of 860 * 600
    // = 516000.
    EXPECT_LE(std::atol(differing.c_str()), 50) << differing;
    // atol gives 0 for text without a leading number, so an error message from compare would pass
    // the limit above; this check catches it.
    EXPECT_TRUE(differing[0] >= '0' && differing[0] <= '9') << differing;
}

TEST_F(UiWindow, QuittingOrCancellingEndsWithTen) {
    need_display();
    // The first three scripts end on the welcome page. The fourth stops a running build: the
    // driver sets the cancel bit, shows a page without buttons until the worker is done, joins it
    // and returns exit_quit.
    for (const std::string& script :
         {std::string("click=quit"), std::string("key=escape"), std::string("quit"),
          "drop=" + rom.string() + "|waitpage=building|click=cancel"}) {
        DriverRun run = run_driver({actions(script)});
        EXPECT_EQ(run.status, 10) << script << "\n" << run.output;
        EXPECT_FALSE(has(run.output, "game library ready")) << script;
    }
}

TEST_F(UiWindow, APageThatNeverReachesItsConditionEndsWithEleven) {
    need_display();
    // The lone bar is a script without actions, so the welcome page sits idle until the limit. The
    // message gives whole seconds, which turns 0.3 into 0.
    DriverRun run = run_driver({actions("|"), "ZANTH_UI_IDLE_S=0.3"});
    EXPECT_EQ(run.status, 11) << run.output;
    EXPECT_TRUE(has(run.output, "[ui] script: nothing left to do on page 'welcome' (waited 0 s)"))
        << run.output;

    // The failure page after a build ends the same way; the building page before it never does.
    run = run_driver({actions("drop=" + rom.string()), "ZANTH_UI_IDLE_S=0.3"}, {"--fail"});
    // The building page outlasts the 0.3 s with no action queued: four stages of 4 * 25 ms take
    // 400 ms before the compile stage, which then fails at its 121st step.
    EXPECT_EQ(run.status, 11) << run.output;
    EXPECT_TRUE(has(run.output, "nothing left to do on page 'build_failed'")) << run.output;
    EXPECT_FALSE(has(run.output, "nothing left to do on page 'building'")) << run.output;
}

TEST_F(UiWindow, TheFailurePageOpensTheLogFolderOnlyInMockUnderAScript) {
    need_display();
    // Opening the folder does not leave the failure page: the driver's loop shows it again, so the
    // second waitpage finds it, and quit then gives 4.
    std::string script = "drop=" + rom.string() + "|waitpage=build_failed|shot=failed|click=open_logs|" +
                         "waitpage=build_failed|click=quit";
    DriverRun run = run_driver({actions(script), shot_dir()}, {"--fail", "--log-folder", "/tmp/logs here"});
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_TRUE(has(run.output, "[ui] mock: would open the folder /tmp/logs here\n")) << run.output;
    EXPECT_EQ(size_of(shots / "failed.bmp"), "860 600");
}

TEST_F(UiWindow, ChooseUnderAScriptTakesOnlyAScriptedPick) {
    need_display();
    // The first choose finds no pick and leaves the welcome page up; pick then stores the path,
    // and the second choose takes it and starts the build.
    DriverRun run =
        run_driver({actions("click=choose|pick=" + rom.string() + "|click=choose"), "ZANTH_UI_IDLE_S=5"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(has(run.output, "[ui] test mode: no scripted pick=; the file dialog is not opened\n"))
        << run.output;
    // First and last match are the same place, so the page was announced once although choose was
    // clicked twice.
    EXPECT_EQ(run.output.find("[ui] page welcome"), run.output.rfind("[ui] page welcome")) << run.output;
}

TEST_F(UiWindow, WithoutADisplayThePagesFallBackToTheConsole) {
    // These are no display at all, an X display that is not expected to exist, and three video
    // drivers set by name. offscreen is refused here because the driver runs without --hidden;
    // with that option it is accepted.
    const std::vector<std::vector<std::string>> cases = {
        {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"},
        {"-u", "WAYLAND_DISPLAY", "DISPLAY=:4242"},
        {"SDL_VIDEODRIVER=offscreen"},
        {"SDL_VIDEODRIVER=dummy"},
        {"SDL_VIDEODRIVER=no-such-driver"},
    };
    for (const auto& env : cases) {
        std::vector<std::string> words = env;
        // Goes after the case's own words, since assignments must follow the "-u" options. If a
        // window did open, this script would end the driver with 10 instead of 1.
        words.push_back(actions("click=quit"));
        DriverRun run = run_driver(words);
        EXPECT_EQ(run.status, 1) << env.back() << "\n" << run.output;
        EXPECT_TRUE(has(run.output, "[zanth] cannot open the first-run window (")) << run.output;
        EXPECT_TRUE(has(run.output, "); continuing in the console\n")) << run.output;
        EXPECT_TRUE(has(run.output, "[zanth] no stored ROM; pass --rom")) << run.output;
        EXPECT_FALSE(has(run.output, "[ui] page")) << run.output;
    }
}

TEST_F(UiWindow, ZanthUiSoftwareForcesTheSoftwareRenderer) {
    need_display();
    DriverRun run = run_driver({"ZANTH_UI_SOFTWARE=1"}, {"--renderer-only"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(has(run.output, "[ui-driver] renderer software\n")) << run.output;
    // A script draws in software too, so its screenshots do not depend on the machine.
    run = run_driver({actions("quit")}, {"--renderer-only"});
    // The quit action never runs, because --renderer-only returns before the welcome page; a
    // script being set is enough to select the renderer.
    EXPECT_TRUE(has(run.output, "[ui-driver] renderer software\n")) << run.output;
}

TEST_F(UiWindow, AHiddenWindowRunsItsScriptWithoutADisplay) {
    std::string script = "waitpage=welcome|shot=hidden|drop=" + rom.string();
    // The drop is the last action, so the build after it runs to its end with nothing left in the
    // script.
    DriverRun run = run_driver({"SDL_VIDEODRIVER=offscreen", actions(script), shot_dir()}, {"--hidden"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(size_of(shots / "hidden.bmp"), "860 600");
}

} // namespace ui_window_test
} // namespace zanth::firstrun
