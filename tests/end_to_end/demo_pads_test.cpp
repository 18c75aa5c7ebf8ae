// Input reaching the demo game through the program as a player or a script gives it: a scripted press
// on the command line, a virtual pad driven from the control console and a key held on the game's
// window. The game keeps the buttons of its last read of port 1 in its results, which the console's
// "watch" waits for, so no step depends on how fast the machine is.
#include "demo/results.h"
#include "demo_console.h"
#include "demo_library.h"
#include "tests/host/private_display.h"
#include "tests/host/program_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace demo_pads_test {

namespace fs = std::filesystem;
using demo_test::Console;
using testing::StartsWith;
using zanth_test::TempFolder;

const fs::path demo_rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.1.z64";

// The results word with port 1's buttons of the game's last read, and A with C-down: the default
// layout binds the controller's a and the Space key to both.
const std::string last_buttons = "0x8050001C";
const std::string a_and_c_down = "0x8004";

// The guest address of a field of the results record, as the console's words take it.
std::string result_address(std::size_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", DEMO_RESULTS_ADDR + static_cast<unsigned>(offset));
    return text;
}

// The word the console's "peek ADDR" answers with: "ok peek ADDR XXXXXXXX".
unsigned long peeked_word(const std::string& reply) {
    return std::stoul(reply.substr(reply.rfind(' ') + 1), nullptr, 16);
}

class DemoPads : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (tools/test.sh runs the tests under Xvfb)";
        if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
        ASSERT_TRUE(demo_test::copy_built_game(settings_));
    }

    std::vector<std::string> words(std::vector<std::string> extra) const {
        std::vector<std::string> all{"--config", settings_.string(), "--no-ui", "--control"};
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }

    // The "ports" reply once it begins with `start`: controllers come and their buttons change in SDL's
    // events, which the program takes a tick after the console's word.
    static std::string ports_once(Console& console, const std::string& start) {
        std::string reply;
        for (int attempt = 0; attempt < 200 && !reply.starts_with(start); ++attempt) {
            if (attempt > 0) {
                console.send("wait 1");
                console.reply("ok wait");
            }
            console.send("ports");
            reply = console.reply("ok ports");
        }
        return reply;
    }

    static void quit(Console& console) {
        console.send("quit");
        EXPECT_EQ(console.reply("ok quit"), "ok quit");
        const zanth_test::ProgramRun run = console.wait();
        EXPECT_EQ(run.status, 0) << run.out << run.err;
    }

    TempFolder temp_;
    fs::path settings_ = temp_.path() / "settings";
};

TEST_F(DemoPads, AScriptedPressFromTheCommandLineReachesPortOne) {
    Console console(ZANTH_PROGRAM, words({"--no-keyboard", "--press", "1:A+CD:600"}));
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    console.send("watch " + last_buttons + " " + a_and_c_down);
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch " + last_buttons + "=" + a_and_c_down));
    quit(console);
}

TEST_F(DemoPads, AVirtualPadTakesPortOneAtItsFirstPressAndItsButtonReachesTheGame) {
    Console console(ZANTH_PROGRAM, words({"--no-keyboard"}));
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    console.send("vpad attach");
    EXPECT_TRUE(console.reply("ok vpad attach").starts_with("ok vpad attach index=0 gamecontroller=1"));
    console.send("ports");
    const std::string idle = console.reply("ok ports");
    EXPECT_TRUE(idle.starts_with("ok ports n=1 p1=- p2=- pad0=Virtual_Controller#")) << idle;
    EXPECT_TRUE(idle.ends_with(":p0:-")) << idle;

    console.send("vpad button a 1");
    EXPECT_EQ(console.reply("ok vpad button"), "ok vpad button a 1");
    console.send("watch " + last_buttons + " " + a_and_c_down);
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch " + last_buttons + "=" + a_and_c_down));
    console.send("ports");
    const std::string held = console.reply("ok ports");
    EXPECT_TRUE(held.starts_with("ok ports n=1 p1=0 p2=- pad0=Virtual_Controller#")) << held;
    EXPECT_TRUE(held.ends_with(":p1:A")) << held;
    console.send("inputstate");
    EXPECT_NE(console.reply("ok inputstate").find(" last=" + a_and_c_down + " "), std::string::npos);

    console.send("vpad button a 0");
    EXPECT_EQ(console.reply("ok vpad button"), "ok vpad button a 0");
    console.send("watch " + last_buttons + " 0");
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch " + last_buttons + "=0 "));
    console.send("vpad detach");
    EXPECT_EQ(console.reply("ok vpad detach"), "ok vpad detach");
    console.send("quit");
    EXPECT_EQ(console.reply("ok quit"), "ok quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("[zanth] input: Virtual Controller takes port 1\n"), std::string::npos) << run.out;
}

// xdotool holds Space on the game's window through the X server, as a keyboard would.
TEST_F(DemoPads, SpaceHeldOnTheWindowPressesAAndCDown) {
    const fs::path xdotool = "/usr/bin/xdotool";
    if (!fs::exists(xdotool)) GTEST_SKIP() << "xdotool is not installed (tools/setup.sh installs it)";
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (tools/setup.sh installs it)";
    const zanth_test::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const std::map<std::string, std::string> on_display{{"DISPLAY", display.name()}};
    Console console(ZANTH_PROGRAM, words({}), on_display);
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    // The game reads its controllers once it runs.
    EXPECT_TRUE(demo_test::game_reads_its_controllers(console));
    const zanth_test::ProgramRun down = zanth_test::run_program_at(
        xdotool, {"search", "--sync", "--name", "Orlavel", "windowfocus", "--sync", "keydown", "space"},
        on_display);
    ASSERT_EQ(down.status, 0) << down.out << down.err;
    console.send("watch " + last_buttons + " " + a_and_c_down);
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch " + last_buttons + "=" + a_and_c_down));
    zanth_test::run_program_at(xdotool, {"keyup", "space"}, on_display);
    quit(console);
}

TEST_F(DemoPads, ASecondVirtualPadTakesPortTwoAndTheGameReadsItThere) {
    Console console(ZANTH_PROGRAM, words({"--no-keyboard"}));
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    console.send("vpad attach");
    EXPECT_TRUE(console.reply("ok vpad attach").starts_with("ok vpad attach index=0"));
    console.send("vpad2 attach");
    EXPECT_TRUE(console.reply("ok vpad2 attach").starts_with("ok vpad2 attach index=1"));
    console.send("vpad button a 1");
    EXPECT_THAT(ports_once(console, "ok ports n=2 p1=0 p2=- "), StartsWith("ok ports n=2 p1=0 p2=- "));
    console.send("vpad2 button b 1");
    EXPECT_THAT(ports_once(console, "ok ports n=2 p1=0 p2=1 "), StartsWith("ok ports n=2 p1=0 p2=1 "));
    // B and C-right, which the default layout also binds to the controller's b.
    const std::string buttons2 = result_address(offsetof(DemoResults, buttons2));
    console.send("watch " + buttons2 + " 0x4001");
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch " + buttons2 + "=0x4001"));
    console.send("peek " + result_address(offsetof(DemoResults, port2_reads)));
    EXPECT_GT(peeked_word(console.reply("ok peek")), 0u);
    console.send("inputstate");
    EXPECT_NE(console.reply("ok inputstate").find(" last2=0x4001"), std::string::npos);
    quit(console);
}

// The stick pushed right by a scripted press: on the name-entry screen (seconds 3 to 5 of the game's
// time) the game sees D-pad right as well, and after it only the stick.
TEST_F(DemoPads, OnTheNameEntryScreenTheStickAlsoPressesTheDpad) {
    Console console(ZANTH_PROGRAM, words({"--no-keyboard", "--press", "0:SRIGHT:600"}));
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    const std::string name_dpad = result_address(offsetof(DemoResults, name_dpad));
    console.send("watch " + name_dpad + " 0x100");
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch " + name_dpad + "=0x100"));
    console.send("watch " + last_buttons + " 0");
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch " + last_buttons + "=0 "));
    console.send("peek " + result_address(offsetof(DemoResults, stick)));
    const unsigned long stick = peeked_word(console.reply("ok peek"));
    const auto x = static_cast<signed char>(stick >> 8 & 0xFF);
    const auto y = static_cast<signed char>(stick & 0xFF);
    EXPECT_GT(x, 40) << std::hex << stick;
    EXPECT_EQ(y, 0) << std::hex << stick;
    console.send("peek " + name_dpad);
    EXPECT_EQ(peeked_word(console.reply("ok peek")), 0x100u) << "nothing but right";
    quit(console);
}

} // namespace demo_pads_test
