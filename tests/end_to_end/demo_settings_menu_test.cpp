// The settings pages over the running demo, driven with the keyboard as a player drives them: xdotool
// on an X server of the test's own opens the menu, walks down to the frame-rate row and switches it
// on; the choice is in "general.cfg" and the window title carries the rates while the game runs.
#include "demo_window_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace demo_settings_menu_test {

namespace fs = std::filesystem;
using demo_test::Console;
using demo_test::demo_rom;

const fs::path xdotool = "/usr/bin/xdotool";
const fs::path xprop = "/usr/bin/xprop";

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DemoSettingsMenu : public demo_test::DemoWindowTest {
protected:
    void SetUp() override { prepare({xdotool, xprop}); }

    void key(const std::string& name) const {
        tool(xdotool, {"search", "--sync", "--name", "Orlavel", "windowfocus", "--sync", "key", name});
    }
    std::string window_title() const {
        const std::string id = tool(xdotool, {"search", "--sync", "--name", "Orlavel"});
        return tool(xprop, {"-id", id.substr(0, id.find('\n')), "WM_NAME"});
    }
};

TEST_F(DemoSettingsMenu, TheKeyboardSwitchesTheFrameRateOnAndItIsKept) {
    Console console(ZANTH_PROGRAM, {"--config", settings_.string(), "--no-ui", "--control"}, on_display());
    ASSERT_TRUE(demo_test::game_reads_its_controllers(console));
    const fs::path general = settings_ / "general.cfg";
    EXPECT_NE(read_text(general).find("\nshow_fps = 0\n"), std::string::npos);
    EXPECT_EQ(window_title().find(" FPS  |  Game "), std::string::npos);

    // The menu opens on the general tab; two rows down is the frame rate's choice, whose first
    // option (to the left) is "On".
    // Escape opens the menu at once on the main thread, so the keys after it are the menu's.
    key("Escape");
    for (const char* name : {"Down", "Down", "Left"}) {
        console.send("wait 10");
        console.reply("ok wait");
        key(name);
    }
    EXPECT_TRUE(within(console, 600, [&] {
        return read_text(general).find("\nshow_fps = 1\n") != std::string::npos;
    })) << read_text(general);
    key("Escape");
    EXPECT_TRUE(within(console, 600, [&] {
        return window_title().find(" FPS  |  Game ") != std::string::npos;
    })) << window_title();

    console.send("quit");
    EXPECT_EQ(console.reply("ok quit"), "ok quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(read_text(general).find("\nshow_fps = 1\n"), std::string::npos) << run.err;
}

// The console's "ui" word drives the menu as a player would: it opens the menu, picks the controls
// tab, where the arrow keys alone reach the A input's slots, then the keyboard slot of the A input; the
// X key pressed on the window is captured, and the game then reads X as A; on the sound page Down and
// Left twice take the volume down by 10. The player's general.cfg, with a comment in Latin-1, is read
// and its values stay through the menu's write.
TEST_F(DemoSettingsMenu, TheConsoleDrivesTheMenuAndACapturedKeyReachesTheGame) {
    const fs::path general = settings_ / "general.cfg";
    std::ofstream(general, std::ios::binary)
        << "# r\xE9glages du joueur\nskip_intro = 1\nshow_fps = 1\nvolume = 40\n";
    Console console(ZANTH_PROGRAM, {"--config", settings_.string(), "--no-ui", "--control"}, on_display());
    ASSERT_TRUE(demo_test::game_reads_its_controllers(console));
    EXPECT_EQ(ui(console, "esc"), "ok ui esc");
    std::string state;
    EXPECT_TRUE(within(console, 600, [&] {
        state = ui(console, "state");
        return state.starts_with("ok ui open=1 tab=0 focus=tab_general ");
    })) << state;
    EXPECT_NE(state.find(" capture=- "), std::string::npos) << state;

    // A tab shows, and is laid out, at the draw after the request: the click waits for it.
    EXPECT_EQ(ui(console, "tab 1"), "ok ui tab");
    EXPECT_TRUE(
        within(console, 600, [&] { return ui(console, "state").find(" tab=1 ") != std::string::npos; }));
    console.send("wait 10");
    console.reply("ok wait");
    // Down twice passes the layout choice into the first binding row; Left walks it to its first slot.
    for (const char* name : {"down", "down", "left", "left", "left", "left"})
        EXPECT_EQ(ui(console, std::string("key ") + name), std::string("ok ui key ") + name);
    EXPECT_TRUE(within(console, 600, [&] {
        return ui(console, "state").find(" focus=bp0_a ") != std::string::npos;
    })) << ui(console, "state");
    // The slot waits 5 seconds for its key. The state is read every frame so that the key follows the
    // click at once; a run too slow even for that (under a sanitizer) finds the wait over and clicks again.
    const std::string timed_out = "ok ui bindstatus No input in 5 seconds: unchanged";
    std::string status = timed_out;
    for (int click = 0; click < 5 && status == timed_out; ++click) {
        EXPECT_EQ(ui(console, "click #bk0_a"), "ok ui click #bk0_a");
        ASSERT_TRUE(within(
            console, 600, [&] { return ui(console, "state").find(" capture=a:key:0 ") != std::string::npos; },
            1))
            << ui(console, "state");
        key("x");
        EXPECT_TRUE(within(
            console, 600, [&] { return ui(console, "state").find(" capture=- ") != std::string::npos; }, 1));
        status = ui(console, "bindstatus");
    }
    const fs::path controls = settings_ / "controls.cfg";
    const auto a_line = [&] {
        const std::string text = read_text(controls);
        const std::size_t at = text.find("\na = ");
        return at == std::string::npos ? std::string()
                                       : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    // Without the key the game never reads X as A: the run stops here.
    ASSERT_TRUE(within(console, 600, [&] { return a_line().find("key:X") != std::string::npos; }))
        << a_line() << "\n"
        << status;
    EXPECT_NE(ui(console, "bindstatus"), "ok ui bindstatus -");

    EXPECT_EQ(ui(console, "tab 3"), "ok ui tab");
    EXPECT_TRUE(
        within(console, 600, [&] { return ui(console, "state").find(" tab=3 ") != std::string::npos; }));
    for (const char* name : {"down", "left", "left"})
        EXPECT_EQ(ui(console, std::string("key ") + name), std::string("ok ui key ") + name);
    EXPECT_TRUE(within(console, 600, [&] {
        return read_text(general).find("\nvolume = 30\n") != std::string::npos;
    })) << read_text(general);

    EXPECT_EQ(ui(console, "esc"), "ok ui esc");
    EXPECT_TRUE(within(console, 600, [&] { return ui(console, "state").starts_with("ok ui open=0 "); }));
    tool(xdotool, {"search", "--sync", "--name", "Orlavel", "windowfocus", "--sync", "keydown", "x"});
    console.send("watch 0x8050001C 0x8000");
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch 0x8050001C=0x8000"));
    tool(xdotool, {"keyup", "x"});

    console.send("quit");
    EXPECT_EQ(console.reply("ok quit"), "ok quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(a_line().find("key:X"), std::string::npos) << a_line();
    // The start line gives the file's values; the menu's write changed the volume alone.
    EXPECT_NE(run.out.find(" skip_intro=1 show_fps=1 volume=40% live: "), std::string::npos) << run.out;
    const std::string written = read_text(general);
    EXPECT_NE(written.find("\nskip_intro = 1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nshow_fps = 1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nvolume = 30\n"), std::string::npos) << written;
}

} // namespace demo_settings_menu_test
