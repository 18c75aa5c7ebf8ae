// The settings menu over the running demo, driven as a player drives it: Escape on the game's window
// (xdotool, on an X server of the test's own) opens and closes it, the screen read back with
// ImageMagick's import shows the panel's colour where the style sheet puts the panel, keys held while
// it is open do not reach the game, and the first-run hint shows on the first start only.
#include "demo_window_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace demo_menu_test {

namespace fs = std::filesystem;
using demo_test::Console;
using demo_test::demo_rom;

const fs::path xdotool = "/usr/bin/xdotool";
const fs::path import_program = "/usr/bin/import";
const fs::path convert_program = "/usr/bin/convert";
// The results word with port 1's buttons of the game's last read.
const std::string last_buttons = "0x8050001C";

struct Rgb {
    int r = -1, g = -1, b = -1;
    bool near(Rgb other) const {
        return std::abs(r - other.r) <= 3 && std::abs(g - other.g) <= 3 && std::abs(b - other.b) <= 3;
    }
};
// The panel (#1c2233), the hint box (#3d7fd9) and the outline of a focus shown as visible (#ffc94a)
// of the menus' style sheet.
constexpr Rgb panel_colour{0x1c, 0x22, 0x33};
constexpr const char* focus_outline = "#ffc94a";
constexpr Rgb hint_colour{0x3d, 0x7f, 0xd9};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class DemoMenu : public demo_test::DemoWindowTest {
protected:
    void SetUp() override { prepare({xdotool, import_program, convert_program}); }
    std::vector<std::string> words() const {
        return {"--config", settings_.string(), "--no-ui", "--control"};
    }


    // The game window's place and size on the screen.
    Geometry window() const {
        std::istringstream lines(
            tool(xdotool, {"search", "--sync", "--name", "Orlavel", "getwindowgeometry", "--shell"}));
        Geometry g;
        std::string line;
        while (std::getline(lines, line)) {
            const std::string value = line.substr(line.find('=') + 1);
            if (line.starts_with("X=")) g.x = std::stoi(value);
            if (line.starts_with("Y=")) g.y = std::stoi(value);
            if (line.starts_with("WIDTH=")) g.width = std::stoi(value);
            if (line.starts_with("HEIGHT=")) g.height = std::stoi(value);
        }
        return g;
    }

    // The whole screen read back from the X server into the build folder, where it stays for a look.
    fs::path screenshot(const std::string& name) const {
        const fs::path shot = fs::path(ZANTH_BINARY_DIR) / name;
        tool(import_program, {"-window", "root", shot.string()});
        return shot;
    }

    // The box around the pixels of `colour` inside `area` of a screenshot, relative to the area; an
    // empty box when there are none.
    Geometry colour_box(const fs::path& shot, const Geometry& area, const std::string& colour) const {
        const std::string crop = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                                 std::to_string(area.x) + "+" + std::to_string(area.y);
        const std::string box =
            tool(convert_program, {shot.string(), "-crop", crop, "+repage", "-fuzz", "6%", "-fill", "black",
                                   "+opaque", colour, "-format", "%@", "info:"});
        Geometry g;
        if (std::sscanf(box.c_str(), "%dx%d+%d+%d", &g.width, &g.height, &g.x, &g.y) != 4) return {};
        return g;
    }

    // The screen's pixel at a point, read back from the X server. One import crops and prints it: a
    // read must be quick, the hint shows for twelve seconds only.
    Rgb pixel(int x, int y) const {
        const std::string bytes = tool(import_program, {"-window", "root", "-crop",
                                                        "1x1+" + std::to_string(x) + "+" + std::to_string(y),
                                                        "-depth", "8", "rgb:-"});
        if (bytes.size() < 3) return {};
        return {static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]),
                static_cast<unsigned char>(bytes[2])};
    }

    // Waits, a few game frames at a time, until the point shows (or stops showing) the colour; false
    // when that never happened within `frames` game frames.
    bool colour_within(Console& console, int x, int y, Rgb colour, bool shown, int frames) const {
        for (int waited = 0; waited <= frames; waited += 10) {
            if (pixel(x, y).near(colour) == shown) return true;
            console.send("wait 10");
            console.reply("ok wait");
        }
        return false;
    }

    void key(const std::string& action, const std::string& name) const {
        tool(xdotool, {"search", "--sync", "--name", "Orlavel", "windowfocus", "--sync", action, name});
    }

    static void quit(Console& console) {
        console.send("quit");
        EXPECT_EQ(console.reply("ok quit"), "ok quit");
        const zanth_test::ProgramRun run = console.wait();
        EXPECT_EQ(run.status, 0) << run.out << run.err;
    }

};

TEST_F(DemoMenu, EscapeOpensThePanelKeysStayFromTheGameAndEscapeClosesIt) {
    Console console(ZANTH_PROGRAM, words(), on_display());
    ASSERT_TRUE(demo_test::game_reads_its_controllers(console));
    const Geometry g = window();
    ASSERT_GT(g.width, 0);
    // Six pixels inside the panel's bottom-left corner (it is inset by a tenth on every side), in its
    // padding, where nothing is drawn over its background.
    const int x = g.x + g.width / 10 + 6;
    const int y = g.y + g.height * 9 / 10 - 6;
    EXPECT_FALSE(pixel(x, y).near(panel_colour)) << "closed at the start";

    key("key", "Escape");
    EXPECT_TRUE(colour_within(console, x, y, panel_colour, true, 600)) << "the panel never showed";

    // Space is bound to A and C-down; while the menu is open the game reads nothing.
    key("keydown", "space");
    console.send("wait 15");
    console.reply("ok wait");
    console.send("peek " + last_buttons);
    EXPECT_EQ(console.reply("ok peek"), "ok peek " + last_buttons + " 00000000");
    key("keyup", "space");

    key("key", "Escape");
    EXPECT_TRUE(colour_within(console, x, y, panel_colour, false, 600)) << "the panel stayed";
    quit(console);
}

// The console's ui word opens the menu and moves the focus down the general page's rows: the focused
// row's outline shows on the screen and follows the focus down. On the controls page a keyboard slot
// waits for its key with a countdown. The screenshots of the open menu and of the countdown stay in
// the build folder.
TEST_F(DemoMenu, TheFocusedRowIsOutlinedAndASlotWaitingForItsKeyCountsDown) {
    Console console(ZANTH_PROGRAM, words(), on_display());
    ASSERT_TRUE(demo_test::game_reads_its_controllers(console));
    const Geometry g = window();
    ASSERT_GT(g.width, 0);
    const Geometry panel{g.x + g.width / 10, g.y + g.height / 10, g.width * 8 / 10, g.height * 8 / 10};

    EXPECT_EQ(ui(console, "esc"), "ok ui esc");
    std::string state;
    ASSERT_TRUE(within(console, 600, [&] {
        state = ui(console, "state");
        return state.starts_with("ok ui open=1 tab=0 focus=tab_general ");
    })) << state;
    // The tab takes the focus without showing it.
    ASSERT_TRUE(colour_within(console, panel.x + 6, panel.y + panel.height - 6, panel_colour, true, 600));
    EXPECT_EQ(colour_box(screenshot("menu-open.png"), panel, focus_outline).width, 0);

    // Each Down focuses the next option row's control with its outline shown; the outline is found
    // once the draw after the move reached the screen.
    int last_top = -1;
    for (const char* focus : {"skip_intro", "show_fps"}) {
        SCOPED_TRACE(focus);
        EXPECT_EQ(ui(console, "key down"), "ok ui key down");
        EXPECT_TRUE(within(console, 600, [&] {
            state = ui(console, "state");
            return state.find(std::string(" focus=") + focus + " ") != std::string::npos;
        })) << state;
        Geometry outline;
        EXPECT_TRUE(within(console, 600,
                           [&] {
                               outline = colour_box(screenshot(std::string("menu-focus-") + focus + ".png"),
                                                    panel, focus_outline);
                               return outline.width > 0 && outline.y > last_top;
                           }))
            << "no outline below " << last_top;
        // An outline of one control, not of the panel.
        EXPECT_LT(outline.height, panel.height / 4);
        last_top = outline.y;
    }

    EXPECT_EQ(ui(console, "tab 1"), "ok ui tab");
    EXPECT_TRUE(
        within(console, 600, [&] { return ui(console, "state").find(" tab=1 ") != std::string::npos; }));
    console.send("wait 10");
    console.reply("ok wait");
    EXPECT_EQ(ui(console, "click #bk0_a"), "ok ui click #bk0_a");
    // The slot waits 5 seconds for its key: the state is read every frame.
    EXPECT_TRUE(within(
        console, 600, [&] { return ui(console, "state").find(" capture=a:key:0 ") != std::string::npos; },
        1));
    EXPECT_NE(ui(console, "bindstatus").find(": press a key (Esc cancels, Backspace empties the slot)"),
              std::string::npos);
    screenshot("menu-capture-countdown.png");
    quit(console);
}

// The hint's time runs from the first frame the renderer shows: from 3 s to 15 s after it. That frame
// follows the game's first screen update, which a sanitizer build holds back while its shaders are
// built. The console says at once whether the last frame drawn showed the hint; reading the screen back
// takes seconds on a busy machine, so it is read only while the program reports the hint, until the
// hint shows there. A machine busy enough to draw or read nothing in those twelve seconds gets another
// first start (the marker removed), twice at most; a program that never draws the hint fails them all.
TEST_F(DemoMenu, TheHintShowsOnTheFirstStartOnly) {
    const fs::path marker = settings_ / "ui-hint-shown";
    EXPECT_FALSE(fs::exists(marker));
    // What the test saw and when, for the message of a failure: a run on a busy machine is hard to repeat.
    std::ostringstream seen_log;
    bool seen = false;
    for (int attempt = 1; attempt <= 3 && !seen; ++attempt) {
        fs::remove(marker);
        seen_log << "\n  start " << attempt << ":";
        Console console(ZANTH_PROGRAM, words(), on_display());
        const Geometry g = window();
        // The middle of the hint box, 4 pixels below its top edge at 85 % of the window's height.
        const int x = g.x + g.width / 2;
        const int y = g.y + g.height * 85 / 100 + 4;
        seen_log << " a " << g.width << " x " << g.height << " window, read at (" << x << ", " << y << ")";
        const auto start = std::chrono::steady_clock::now();
        const auto limit = start + std::chrono::minutes(10);
        const auto note = [&](const std::string& what) {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            seen_log << "\n    " << elapsed.count() << " ms: " << what;
        };
        bool reported = false;
        std::string last_read;
        while (!seen && std::chrono::steady_clock::now() < limit) {
            const bool shown = ui(console, "state").find(" hint=1 ") != std::string::npos;
            // Reported and then no more: the hint's time is over.
            if (!shown && reported) {
                note("no longer reported");
                break;
            }
            if (shown && !reported) note("reported");
            reported = reported || shown;
            if (shown) {
                const Rgb read = pixel(x, y);
                seen = read.near(hint_colour);
                const std::string colour =
                    std::to_string(read.r) + "," + std::to_string(read.g) + "," + std::to_string(read.b);
                // Only a change of colour is noted: the screen is read many times a second.
                if (colour != last_read) note("screen " + colour);
                last_read = colour;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (!reported) note("never reported");
        quit(console);
    }
    EXPECT_TRUE(seen) << "the hint never showed on the screen" << seen_log.str();
    EXPECT_TRUE(fs::exists(marker));
    {
        Console console(ZANTH_PROGRAM, words(), on_display());
        const Geometry g = window();
        const int x = g.x + g.width / 2;
        const int y = g.y + g.height * 85 / 100 + 4;
        ASSERT_TRUE(demo_test::game_reads_its_controllers(console));
        bool again = false;
        for (int shot = 0; shot < 50 && !again; ++shot) again = pixel(x, y).near(hint_colour);
        EXPECT_FALSE(again) << "the hint showed again";
        quit(console);
    }
}

} // namespace demo_menu_test
