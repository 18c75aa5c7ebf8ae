// The inspector over the running demo, as a developer opens it: with "--developer", F1 pressed on the
// game's window through the X server shows the focused "Game editor" window over the game's image (the
// image around it unchanged), a second F1 removes it, and ImGui's settings file is in the renderer's user
// folder after the close. On the editor's "Debugger" tab, F4 holds the picture still while the game runs
// on and a second F4 lets it move again, and "View Transform Groups" paints the demo's shaded triangles
// in their group's colour. On the held picture the free camera pans the perspective scene, the VI pane
// opens, and a right click on the game offers the draw calls under it, one of which opens its node.
#include "demo_console.h"
#include "demo_library.h"
#include "demo_run.h"
#include "tests/host/private_display.h"
#include "tests/host/program_runner.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace demo_inspector_test {

namespace fs = std::filesystem;
using demo_test::Console;
using demo_test::demo_rom;
using zanth_test::TempFolder;

const fs::path xdotool = "/usr/bin/xdotool";

using Rgb = std::array<int, 3>;

// The dark style's TitleBgActive (0.16, 0.29, 0.48) as ImGui packs it into 8 bits; the swap chain is
// B8G8R8A8 unorm, so the window shows those bytes unchanged.
constexpr Rgb titleActive{41, 74, 122};
// The demo's background as the window shows it, through the video pass's gamma.
constexpr Rgb background{72, 87, 138};

bool near(const Rgb& seen, const Rgb& expected) {
    for (size_t c = 0; c < 3; ++c) {
        if (std::abs(seen[c] - expected[c]) > 2) return false;
    }
    return true;
}

class DemoInspector : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (tools/test.sh runs the tests under Xvfb)";
        if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
        if (!fs::exists(xdotool)) GTEST_SKIP() << "xdotool is not installed (tools/setup.sh installs it)";
        ASSERT_TRUE(demo_test::copy_built_game(settings_));
    }

    // The window as ImageMagick reads it from the X server: its size and its pixels, three bytes each.
    struct Image {
        int width = 0;
        int height = 0;
        std::string rgb;
        Rgb at(int x, int y) const {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            if (i + 2 >= rgb.size()) return {-1, -1, -1};
            return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                    static_cast<unsigned char>(rgb[i + 2])};
        }
        // How many pixels are near the colour.
        int count(const Rgb& colour) const {
            int n = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) n += near(at(x, y), colour) ? 1 : 0;
            return n;
        }
    };

    static Image capture(const std::map<std::string, std::string>& display, const std::string& window) {
        const zanth_test::ProgramRun run =
            zanth_test::run_program_at("/usr/bin/import", {"-window", window, "-depth", "8", "ppm:-"}, display);
        Image image;
        // "P6\n<width> <height>\n255\n" and then the pixels.
        std::istringstream header(run.out);
        std::string magic;
        int maximum = 0;
        header >> magic >> image.width >> image.height >> maximum;
        if (magic != "P6" || maximum != 255) return {};
        const auto start = static_cast<size_t>(header.tellg()) + 1;
        image.rgb = run.out.substr(start);
        return image;
    }

    // Captures the window until `shows` holds for the capture, letting the game run ten frames between
    // looks: the renderer shows a change at its next frames, however long those take here. The last
    // capture is answered; the bound in frames only ends a run that never shows it.
    template <typename Shows>
    static Image await(Console& console, const std::map<std::string, std::string>& display,
                       const std::string& window, Shows shows) {
        Image image;
        demo_test::within(console, 600, [&] {
            image = capture(display, window);
            return image.width > 0 && shows(image);
        });
        return image;
    }

    TempFolder temp_;
    fs::path settings_ = temp_.path() / "settings";
    fs::path local_ = temp_.path() / "local";
};

// The debugger's colour of a transform group with a tagged id: a generator seeded with the id gives r1,
// then r2 (the low 24 bits of state = state x 1664525 + 1013904223, over 2^24); the colour is
// (0.25 + 0.75 r2, 0.25 r1, 0), packed to 8 bits (nearest, a half down), and the window shows it through
// the video pass's gamma, round(255 (v / 255) ^ 0.45454544).
Rgb groupColour(std::uint32_t id) {
    std::uint32_t state = id;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state & 0xFFFFFFu) / 16777216.0f;
    };
    const float r1 = next();
    const float r2 = next();
    const float colour[3] = {0.25f + 0.75f * r2, 0.25f * r1, 0.0f};
    Rgb shown{};
    for (size_t c = 0; c < 3; ++c) {
        const float scaled = colour[c] * 255.0f;
        const float packed = std::ceil(scaled - 0.5f);
        shown[c] = static_cast<int>(std::lround(255.0 * std::pow(packed / 255.0, 0.45454544)));
    }
    return shown;
}

TEST_F(DemoInspector, F1ShowsTheGameEditorOverTheGameAndASecondF1RemovesIt) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (tools/setup.sh installs it)";
    const zanth_test::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const std::map<std::string, std::string> environment{{"DISPLAY", display.name()},
                                                         {"LOCALAPPDATA", local_.string()}};
    Console console(ZANTH_PROGRAM, {"--config", settings_.string(), "--no-ui", "--control", "--developer"},
                    environment);
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    // The game runs once it reads its controllers.
    EXPECT_TRUE(demo_test::game_reads_its_controllers(console));

    const zanth_test::ProgramRun search =
        zanth_test::run_program_at(xdotool, {"search", "--sync", "--name", "Orlavel"}, environment);
    ASSERT_EQ(search.status, 0) << search.out << search.err;
    std::string window;
    std::istringstream(search.out) >> window;
    ASSERT_FALSE(window.empty());
    // The game's image as it stands without the inspector, once the game has drawn it: none of it in
    // the title colour.
    const Image before = await(console, environment, window, [&](const Image& image) {
        return image.count(background) >= image.width * image.height / 4;
    });
    ASSERT_GT(before.width, 100);
    ASSERT_EQ(before.count(titleActive), 0);

    const auto press = [&] {
        const zanth_test::ProgramRun key = zanth_test::run_program_at(
            xdotool, {"windowfocus", "--sync", window, "key", "F1"}, environment);
        ASSERT_EQ(key.status, 0) << key.out << key.err;
    };
    // A window ImGui has not seen before opens with the focus: its title bar (a few thousand pixels)
    // is in the active title colour; the image's far corner, which the window does not reach, is left as
    // it was.
    press();
    // The editor's first frames can reach the window before the game's image is drawn under them.
    const Image open = await(console, environment, window, [&](const Image& image) {
        return image.count(titleActive) >= 2000 && image.count(background) >= image.width * image.height / 4;
    });
    EXPECT_GE(open.count(titleActive), 2000);
    EXPECT_GE(open.count(background), open.width * open.height / 4) << "the game's image around the window";
    EXPECT_EQ(open.at(open.width - 3, open.height - 3), before.at(before.width - 3, before.height - 3));

    press();
    const Image closed =
        await(console, environment, window, [&](const Image& image) { return image.count(titleActive) == 0; });
    EXPECT_EQ(closed.count(titleActive), 0);

    console.send("quit");
    EXPECT_EQ(console.reply("ok quit"), "ok quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(local_ / "lumara" / "lumara-imgui.ini")) << run.out << run.err;
}

// Points of the window are clicked at the window's place on the screen, and the screen is what is read
// back. The editor's
// places are ImGui's for a window it has no settings for: at (60, 60) of the game's window, a 19-pixel
// title bar (13-pixel font, 3 pixels above and below) and 8 pixels of padding put the middle of the tab
// row at y 97, and the tabs "Configuration" and "Textures" (7 pixels a glyph, 4 on either side, 4
// between tabs) put "Debugger" from x 239 to 303. On that tab the rows are 23 pixels apart from the
// "Pause (F4)" button's at y 119: "View Transform Groups" is the fifth, its label from x 90. Below the
// frame's figures, "Free Camera Enabled" lies at y 376 and the "VI" header at y 399.
TEST_F(DemoInspector, F4OnTheDebuggerTabHoldsThePictureAndTheDebuggerWorksOnIt) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (tools/setup.sh installs it)";
    const zanth_test::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const std::map<std::string, std::string> environment{{"DISPLAY", display.name()},
                                                         {"LOCALAPPDATA", local_.string()},
                                                         {"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"}};
    Console console(ZANTH_PROGRAM, {"--config", settings_.string(), "--no-ui", "--control", "--developer"},
                    environment);
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    EXPECT_TRUE(demo_test::game_reads_its_controllers(console));
    // The debugger paints each transform group in its id's colour. The id walk gives up on what it has
    // not paired once its time budget has passed, and a busy machine can take the game thread away for
    // longer than that, frame after frame: without the budget, the groups keep their ids however busy.
    console.send("ids budget 0");
    EXPECT_TRUE(console.reply("ok ids").starts_with("ok ids "));

    const auto xdo = [&](const std::vector<std::string>& args) {
        const zanth_test::ProgramRun run = zanth_test::run_program_at(xdotool, args, environment);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        return run.out;
    };
    std::string window;
    std::istringstream(xdo({"search", "--sync", "--name", "Orlavel"})) >> window;
    ASSERT_FALSE(window.empty());
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::istringstream geometry(xdo({"getwindowgeometry", "--shell", window}));
    for (std::string line; std::getline(geometry, line);) {
        if (line.starts_with("X=")) left = std::stoi(line.substr(2));
        if (line.starts_with("Y=")) top = std::stoi(line.substr(2));
        if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
        if (line.starts_with("HEIGHT=")) height = std::stoi(line.substr(7));
    }
    const auto hold = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    // The button goes down and up with ImGui frames between (it reads the state each frame); then the
    // pointer leaves the editor for the window's far corner, over the game.
    const auto click = [&](int x, int y, const std::string& button = "1") {
        xdo({"mousemove", "--sync", std::to_string(left + x), std::to_string(top + y), "mousedown", button});
        hold();
        xdo({"mouseup", button});
        hold();
        xdo({"mousemove", "--sync", std::to_string(left + width - 2), std::to_string(top + height - 2)});
    };
    // F4 is tapped: its press and release come together, and the inspector holds the release back until
    // a frame has seen the key down. A key held across frames could repeat after 0.275 s of ImGui's
    // frame time, which one slow frame on a busy machine already spans.
    const auto f4 = [&] { xdo({"windowfocus", "--sync", window, "key", "F4"}); };

    const fs::path shots = temp_.path() / "shots";
    fs::create_directories(shots);
    int taken = 0;
    const auto screenshot = [&] {
        const fs::path shot = shots / ("screen-" + std::to_string(taken++) + ".png");
        const zanth_test::ProgramRun run = zanth_test::run_program_at(
            "/usr/bin/import", {"-window", "root", "-depth", "8", shot.string()}, environment);
        EXPECT_EQ(run.status, 0) << run.err;
        return shot;
    };
    // How many pixels of the screenshots before and after `between` differ, as ImageMagick counts them.
    const auto changedOver = [&](const std::function<void()>& between) {
        const fs::path first = screenshot();
        between();
        const fs::path second = screenshot();
        const zanth_test::ProgramRun run = zanth_test::run_program_at(
            "/usr/bin/compare", {"-metric", "AE", first.string(), second.string(), "null:"}, environment);
        double differing = -1;
        std::istringstream(run.err) >> differing;
        return differing;
    };
    // Whether the part of the screen from (x, y) of the game's window, w by h pixels, differs between two
    // screenshots.
    const auto regionDiffers = [&](const fs::path& first, const fs::path& second, int x, int y, int w, int h) {
        const std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(left + x) + "+" +
                                 std::to_string(top + y);
        const fs::path a = shots / ("crop-a-" + std::to_string(taken) + ".png");
        const fs::path b = shots / ("crop-b-" + std::to_string(taken) + ".png");
        zanth_test::run_program_at("/usr/bin/convert", {first.string(), "-crop", crop, "+repage", a.string()}, environment);
        zanth_test::run_program_at("/usr/bin/convert", {second.string(), "-crop", crop, "+repage", b.string()}, environment);
        const zanth_test::ProgramRun run = zanth_test::run_program_at(
            "/usr/bin/compare", {"-metric", "AE", a.string(), b.string(), "null:"}, environment);
        double differing = -1;
        std::istringstream(run.err) >> differing;
        return differing != 0;
    };
    // Under a held picture nothing changes on its own: does `action` change that region, however many
    // redraws it takes to show? The bound only ends a run that never shows it.
    const auto actionChanges = [&](const std::function<void()>& action, int x, int y, int w, int h) {
        const fs::path before = screenshot();
        action();
        return console.until([&] { return regionDiffers(before, screenshot(), x, y, w, h); });
    };
    // Looks at the picture until it moves over ten game frames, or until it is held still over a
    // second, while the held picture is presented again and again. The game's frames are not waited
    // for under a held picture: a busy machine may hold them back behind its redraws. A frame that a
    // busy machine does not present in time can make a moving picture look held, never a held one
    // move; the bounds only end a run that never gets there.
    const auto becomes = [&](bool held) {
        if (held) {
            return console.until([&] {
                return changedOver([] { std::this_thread::sleep_for(std::chrono::seconds(1)); }) == 0;
            });
        }
        return demo_test::within(console, 600, [&] {
            return changedOver([&] {
                console.send("wait 10");
                console.reply("ok wait");
            }) != 0;
        });
    };
    // One tap of F4 toggles the pause, however slow the frames.
    const auto tapF4AndWaitFor = [&](bool held) {
        f4();
        return becomes(held);
    };

    xdo({"windowfocus", "--sync", window, "key", "F1"});
    const Image open =
        await(console, environment, "root", [](const Image& image) { return image.count(titleActive) >= 2000; });
    ASSERT_GE(open.count(titleActive), 2000) << "the editor never opened";
    click(271, 97);

    // The shaded triangles turn and the gold bar grows every frame.
    EXPECT_TRUE(becomes(false)) << "the picture stands still without the pause";
    ASSERT_TRUE(tapF4AndWaitFor(true)) << "F4 never held the picture";
    // The game runs on under the held picture: its tasks end at once and it swaps its frames.
    console.send("wait 1");
    EXPECT_TRUE(console.reply("ok wait").starts_with("ok wait frames="));

    // The id tagging numbers the frame's transforms from 256 on, in the order of the first frame; which
    // of them the shaded triangles' view gets depends on what the frame draws before them. Their draw
    // call takes that group's colour in the held frame, drawn again with the debugger's settings: the
    // picture's centre, inside the first shaded triangle however it turns, shows one of those ids'
    // colours, and so do at least the disc of 28 game pixels (84 window pixels) about it.
    const int centreX = left + width / 2;
    const int centreY = top + height / 2;
    const auto taggedId = [](const Rgb& seen) -> std::int64_t {
        for (std::uint32_t id = 256; id < 320; ++id) {
            if (near(seen, groupColour(id))) return id;
        }
        return -1;
    };
    EXPECT_EQ(taggedId(capture(environment, "root").at(centreX, centreY)), -1);
    click(150, 211);
    Image coloured;
    console.until([&] {
        coloured = capture(environment, "root");
        return taggedId(coloured.at(centreX, centreY)) >= 0;
    });
    const std::int64_t id = taggedId(coloured.at(centreX, centreY));
    ASSERT_GE(id, 0) << "the triangles never took a group's colour";
    const Rgb painted = groupColour(static_cast<std::uint32_t>(id));
    EXPECT_GE(coloured.count(painted), 10000);

    // The free camera starts from the game's view, so switching it on keeps the picture; dragging over
    // the game with the middle button pans it, and the held frame drawn again shows the perspective
    // scene's right column moved. (Only the region about that column counts: the menu's hint below it
    // fades on its own.)
    const int sceneX = width * 66 / 100;
    const int sceneY = height * 28 / 100;
    click(150, 376);
    EXPECT_TRUE(actionChanges(
        [&] {
            xdo({"mousemove", "--sync", std::to_string(left + width * 3 / 4), std::to_string(top + height / 3),
                 "mousedown", "2"});
            hold();
            for (int step = 1; step <= 4; ++step) {
                xdo({"mousemove", "--sync", std::to_string(left + width * 3 / 4 + 40 * step),
                     std::to_string(top + height / 3)});
                hold();
            }
            xdo({"mouseup", "2"});
            hold();
        },
        sceneX, sceneY, width - 4 - sceneX, height * 78 / 100 - sceneY))
        << "the free camera never moved the held picture";
    // The VI pane opens under its header in the editor.
    EXPECT_TRUE(actionChanges([&] { click(100, 399); }, 64, 405, 400, 150)) << "the VI pane never opened";
    // A right click on the game lists the draw calls under the pointer in a popup there; choosing the
    // first one opens its node on the Debugger tab, which scrolls to it.
    const int pickX = width / 2;
    const int pickY = height / 2;
    const auto rightClick = [&] { click(pickX, pickY, "3"); };
    EXPECT_TRUE(actionChanges(rightClick, pickX, pickY, 120, 20)) << "no pick popup at the right click";
    EXPECT_TRUE(actionChanges([&] { click(pickX + 40, pickY + 14); }, 64, 130, 400, 300))
        << "choosing a picked draw call changed nothing on the Debugger tab";

    ASSERT_TRUE(tapF4AndWaitFor(false)) << "F4 never let the picture move again";
    // The running frames keep the groups' colours. Which id the triangles have may change once the game
    // moves on (on a busy machine the id walk can run out of time and hand out new ones), so the colour
    // is the one at the centre again.
    const auto paintedCount = [&](const Image& image) {
        const std::int64_t now = taggedId(image.at(centreX, centreY));
        return now < 0 ? 0 : image.count(groupColour(static_cast<std::uint32_t>(now)));
    };
    EXPECT_GE(paintedCount(await(console, environment, "root", [&](const Image& image) { return paintedCount(image) >= 10000; })),
              10000);

    console.send("quit");
    EXPECT_EQ(console.reply("ok quit"), "ok quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const std::string* text : {&run.out, &run.err})
        EXPECT_EQ(text->find("Validation Error"), std::string::npos) << *text;
}

} // namespace demo_inspector_test
