// The bindings changed the ways a player or a script changes them on the running program: a layout
// named on the command line, and the console's "preset" and "bind" words, whose new bindings the
// demo game then reads from a key held on its window.
#include "demo/results.h"
#include "demo_console.h"
#include "demo_library.h"
#include "tests/host/private_display.h"
#include "tests/host/program_runner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace demo_bindings_test {

namespace fs = std::filesystem;
using demo_test::Console;
using zanth_test::TempFolder;

// Checks changed bindings from three sides: the program's printed replies, the text of its
// "controls.cfg", and what the running game reports it read from the controller. The fixture gives
// each of its tests a fresh settings folder with an already built game. One test then runs the
// program twice on that folder; another holds a console session while a second tool presses a key.
// The last test stands outside the fixture, because it needs a settings folder that does not exist
// yet.
const fs::path demo_rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.1.z64";

// The results words with port 1's buttons of the game's last read and every port 1 button it saw.
const std::string last_buttons = "0x8050001C";
const std::string seen_buttons = "0x80500034";
// The console takes addresses as text, so these checks tie the two strings to the record's layout:
// a field moved in DemoResults stops the build instead of making the test read another word.
static_assert(DEMO_RESULTS_ADDR + offsetof(DemoResults, buttons) == 0x8050001C);
static_assert(DEMO_RESULTS_ADDR + offsetof(DemoResults, press_buttons) == 0x80500034);

class DemoBindings : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (tools/test.sh runs the tests under Xvfb)";
        if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
        ASSERT_TRUE(demo_test::copy_built_game(settings_));
    }

    // Read afresh on each call, so a check sees what the latest run or command wrote. The searches
    // begin and end with a newline so that they match a whole line, which means the line sought
    // can't be the file's first.
    std::string controls() const { return zanth_test::read_whole(settings_ / "controls.cfg"); }

    TempFolder temp_;
    // Must stay below `temp_`: members are initialized in order of declaration, and this one uses
    // its path.
    fs::path settings_ = temp_.path() / "settings";
};

TEST_F(DemoBindings, TheLayoutNamedOnTheCommandLineIsAppliedAndKept) {
    // "raw" is another word for the layout stored as "n64". This run has to succeed, since it
    // leaves the file that the second run replaces and keeps as "controls.cfg.bak".
    ASSERT_EQ(zanth_test::run_program_at(ZANTH_PROGRAM, {"--config", settings_.string(), "--controls-preset",
                                                         "raw", "--build-game", "--no-ui"})
                  .status,
              0);
    ASSERT_NE(controls().find("\npreset = n64\n"), std::string::npos) << controls();
    const zanth_test::ProgramRun run =
        zanth_test::run_program_at(ZANTH_PROGRAM, {"--config", settings_.string(), "--no-ui",
                                                   "--controls-preset", "xbox", "--seconds", "2"});
    // Only 2, the status of a refused layout name, is ruled out: this test is about the layout,
    // not about how far the game gets in two seconds.
    EXPECT_NE(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.out.find("[zanth] input: --controls-preset xbox: ok preset zanth-xbox saved=1\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(controls().find("\npreset = zanth-xbox\n"), std::string::npos) << controls();
    EXPECT_NE(zanth_test::read_whole(settings_ / "controls.cfg.bak").find("\npreset = n64\n"),
              std::string::npos);
}

// xdotool holds Space on the game's window through the X server, as a keyboard would. The default
// layout gives Space to A and C-down; after the binds only A has it.
TEST_F(DemoBindings, KeysBoundFromTheConsoleReachTheGame) {
    const fs::path xdotool = "/usr/bin/xdotool";
    if (!fs::exists(xdotool)) GTEST_SKIP() << "xdotool is not installed (tools/setup.sh installs it)";
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (tools/setup.sh installs it)";
    // Declared before the console so that it is destroyed after it; the program's window lives on
    // this display.
    const zanth_test::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const std::map<std::string, std::string> on_display{{"DISPLAY", display.name()}};
    // No "--no-keyboard" here, as the key has to come in through the window.
    Console console(ZANTH_PROGRAM, {"--config", settings_.string(), "--no-ui", "--control"}, on_display);
    EXPECT_EQ(console.reply("ok ready"), "ok ready");

    console.send("preset");
    EXPECT_EQ(console.reply("err preset"), "err preset '': zanth-xbox | n64");
    console.send("preset raw");
    EXPECT_EQ(console.reply("ok preset"), "ok preset n64 saved=1");
    console.send("preset xbox");
    // The same prefix was awaited two lines up; `reply` skips lines it has already returned, so
    // this is the second answer.
    EXPECT_EQ(console.reply("ok preset"), "ok preset zanth-xbox saved=1");
    console.send("bind a key:Bogus");
    EXPECT_EQ(console.reply("err bind"), "err bind field  key:Bogus");
    // C-down leaves Space first, then A is bound to Space alone.
    console.send("bind c_down key:K");
    EXPECT_EQ(console.reply("ok bind"), "ok bind c_down saved=1");
    console.send("bind a key:Space");
    EXPECT_EQ(console.reply("ok bind"), "ok bind a saved=1");

    // The game reads its controllers once it runs.
    EXPECT_TRUE(demo_test::game_reads_its_controllers(console));
    // Each "--sync" makes xdotool wait, first for the window and then for its focus, so the key
    // can't go elsewhere. With no "keyup" in this call, Space stays down after xdotool exits.
    const zanth_test::ProgramRun down = zanth_test::run_program_at(
        xdotool, {"search", "--sync", "--name", "Orlavel", "windowfocus", "--sync", "keydown", "space"},
        on_display);
    ASSERT_EQ(down.status, 0) << down.out << down.err;
    console.send("watch " + last_buttons + " 0x8000");
    // The reply comes only once a controller read has seen A, so the key is released after that
    // and no press falls between two reads.
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch " + last_buttons + "=0x8000"));
    zanth_test::run_program_at(xdotool, {"keyup", "space"}, on_display);
    console.send("peek " + seen_buttons);
    // This word keeps buttons after their release, so the exact match shows that Space never
    // pressed anything but A. With C-down still on Space it would read 00008004.
    EXPECT_EQ(console.reply("ok peek"), "ok peek " + seen_buttons + " 00008000");

    console.send("quit");
    EXPECT_EQ(console.reply("ok quit"), "ok quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Single binds on top of a layout turn the preset into "custom", while "base" keeps the layout
    // they started from.
    EXPECT_NE(controls().find("\npreset = custom\nbase = zanth-xbox\n"), std::string::npos) << controls();
    EXPECT_NE(controls().find("\na = key:Space\n"), std::string::npos) << controls();
    EXPECT_NE(controls().find("\nc_down = key:K\n"), std::string::npos) << controls();
}

TEST(DemoBindingsStart, ALayoutThatDoesNotExistEndsTheStartWithStatusTwo) {
    const TempFolder temp;
    const fs::path settings = temp.path() / "settings";
    const zanth_test::ProgramRun run = zanth_test::run_program_at(
        ZANTH_PROGRAM, {"--config", settings.string(), "--controls-preset", "bogus"});
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    // The whole error output is compared, so a refused name must print this one line and nothing
    // else.
    EXPECT_EQ(run.err, "[zanth] input: --controls-preset bogus: err preset 'bogus': zanth-xbox | n64\n");
    EXPECT_FALSE(fs::exists(settings)) << "the name is refused before the settings folder is made";
}

} // namespace demo_bindings_test
