// The inspector over the running demo, as a developer opens it: with "--developer", F1 pressed on the
// game's window through the X server shows the focused "Game editor" window over the game's image (the
// image around it unchanged), a second F1 removes it, and ImGui's settings file is in the renderer's user
// folder after the close.
#include "demo_console.h"
#include "demo_run.h"
#include "tests/host/private_display.h"
#include "tests/host/program_runner.h"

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

namespace {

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
        const zanth_test::ProgramRun build =
            zanth_test::run_program_at(ZANTH_PROGRAM, {"--config", settings_.string(), "--build-game",
                                                       "--no-ui", "--rom", demo_rom.string()});
        ASSERT_EQ(build.status, 0) << build.out << build.err;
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

    // Captures the window until `shows` holds for the capture, a bounded number of times (the renderer
    // shows the change at its next frames, however long those take here); the last capture is answered.
    template <typename Shows>
    static Image await(const std::map<std::string, std::string>& display, const std::string& window,
                       Shows shows) {
        Image image;
        for (int look = 0; look < 100; ++look) {
            image = capture(display, window);
            if (image.width > 0 && shows(image)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return image;
    }

    TempFolder temp_;
    fs::path settings_ = temp_.path() / "settings";
    fs::path local_ = temp_.path() / "local";
};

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
    console.send("watch 0x80500018 1");
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch 0x80500018=1 "));

    const zanth_test::ProgramRun search =
        zanth_test::run_program_at(xdotool, {"search", "--sync", "--name", "Orlavel"}, environment);
    ASSERT_EQ(search.status, 0) << search.out << search.err;
    std::string window;
    std::istringstream(search.out) >> window;
    ASSERT_FALSE(window.empty());
    // The game's image as it stands without the inspector: none of it in the title colour.
    const Image before = capture(environment, window);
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
    const Image open = await(environment, window, [&](const Image& image) {
        return image.count(titleActive) >= 2000 && image.count(background) >= image.width * image.height / 4;
    });
    EXPECT_GE(open.count(titleActive), 2000);
    EXPECT_GE(open.count(background), open.width * open.height / 4) << "the game's image around the window";
    EXPECT_EQ(open.at(open.width - 3, open.height - 3), before.at(before.width - 3, before.height - 3));

    press();
    const Image closed =
        await(environment, window, [&](const Image& image) { return image.count(titleActive) == 0; });
    EXPECT_EQ(closed.count(titleActive), 0);

    console.send("quit");
    EXPECT_EQ(console.reply("ok quit"), "ok quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(local_ / "lumara" / "lumara-imgui.ini")) << run.out << run.err;
}

} // namespace
