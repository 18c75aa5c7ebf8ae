// Interpolated frames as the window shows them, read from the demo's magenta square (0xFF00FF, 16 x
// 16, its centre at game pixel (160 + x, 220), x running between -120 and 120 by 4 per game frame):
// the game runs at 30 frames a second and the renderer presents 60, so every second present it has
// time for is interpolated and sits halfway between two game frames.
#include "demo_console.h"
#include "demo_library.h"
#include "tests/firstrun/run_tool.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>

namespace demo_interpolation_frames_test {

namespace fs = std::filesystem;
using demo_test::Console;

const fs::path demo_rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.1.z64";

// The square's bounding box in an image, in its pixels; none when the image shows no magenta.
struct Box {
    double width = 0, height = 0, x = 0, y = 0;
    double centre_x() const { return x + width / 2; }
    double centre_y() const { return y + height / 2; }
};

std::optional<Box> magenta_box(const fs::path& image) {
    const fixtures::ToolRun run =
        fixtures::run_tool({"convert", image.string(), "-alpha", "off", "-fuzz", "3%", "-fill", "black", "+opaque",
                            "#FF00FF", "-trim", "-format", "%w %h %X %Y", "info:"});
    Box box;
    if (run.status != 0 || std::sscanf(run.out.c_str(), "%lf %lf %lf %lf", &box.width, &box.height, &box.x, &box.y) != 4)
        return std::nullopt;
    // An image without the colour trims to a single black pixel.
    if (box.width < 2 || box.height < 2) return std::nullopt;
    return box;
}

// The settings folder's graphics.cfg, with `lines` over the defaults.
void write_graphics(const fs::path& settings, const std::string& lines) {
    std::ofstream(settings / "graphics.cfg") << "cfg_rev=3\n" << lines;
}

// The present captures of `folder` by present number.
std::map<long, fs::path> dumps_by_present(const fs::path& folder) {
    std::map<long, fs::path> dumps;
    const std::regex form("present_([0-9]{6})_[0-9]+x[0-9]+\\.png");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::smatch found;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, found, form)) dumps[std::stol(found[1])] = entry.path();
    }
    return dumps;
}

class DemoInterpolationFrames : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (tools/test.sh runs the tests under Xvfb)";
        if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
        ASSERT_TRUE(demo_test::copy_built_game(settings_));
    }

    // Runs the game until its frames come steadily, then captures every present until the renderer has
    // composited `presents` of them; the captures by present number. A busy machine composites fewer
    // presents a game frame, so the capture runs by the renderer's count, in steps of a few game frames,
    // for at most 60 of them.
    std::map<long, fs::path> capture_presents(std::uint64_t presents) {
        const fs::path shots = temp_.path() / "shots";
        Console console(ZANTH_PROGRAM,
                        {"--config", settings_.string(), "--no-ui", "--control", "--no-keyboard", "--rom",
                         demo_rom.string()},
                        {{"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"}});
        EXPECT_EQ(console.reply("ok ready"), "ok ready");
        EXPECT_TRUE(demo_test::game_reads_its_controllers(console));
        console.send("wait 20");
        EXPECT_TRUE(console.reply("ok wait").starts_with("ok wait frames="));
        // Asking for the same captures again answers with the presents composited so far.
        const auto composited = [&] {
            console.send("pcap 1 " + shots.string());
            const std::string reply = console.reply("ok pcap");
            const std::size_t at = reply.find("composited=");
            EXPECT_NE(at, std::string::npos) << reply;
            return at == std::string::npos ? 0 : std::stoull(reply.substr(at + 11));
        };
        const std::uint64_t first = composited();
        for (int frames = 0; frames < 60 && composited() < first + presents; frames += 5) {
            console.send("wait 5");
            EXPECT_TRUE(console.reply("ok wait").starts_with("ok wait frames="));
        }
        console.send("pcap 0");
        EXPECT_TRUE(console.reply("ok pcap").starts_with("ok pcap every=0 "));
        console.send("quit");
        const zanth_test::ProgramRun run = console.wait();
        EXPECT_EQ(run.status, 0) << run.err;
        for (const std::string* text : {&run.out, &run.err})
            EXPECT_EQ(text->find("Validation Error"), std::string::npos) << *text;
        return dumps_by_present(shots);
    }

    zanth_test::TempFolder temp_;
    fs::path settings_ = temp_.path() / "settings";
};

TEST_F(DemoInterpolationFrames, InterpolatedPresentsSitHalfwayBetweenGameFrames) {
    // The original aspect fills a 960 x 720 window with the game's 320 x 240 picture, so a game pixel
    // is three window pixels and the square's place can be read back in game pixels.
    write_graphics(settings_, "refresh=60\naspect=original\nwindow=960x720\n");
    const std::map<long, fs::path> dumps = capture_presents(30);
    ASSERT_FALSE(dumps.empty());
    // A game frame puts the square's centre at x = -120 + 4k, and a frame halfway between two game
    // frames 2 game pixels on (or back, after a turn), so every present sits at x = 0 or 2 modulo 4;
    // any other place would be a blend at another weight or a stale frame. How many presents are
    // halfway depends on the machine: the renderer drops a frame of a series that would come too late,
    // so the check asks for some, never for a share. The box's edges fall on whole window pixels, a
    // third of a game pixel each, so half a game pixel either way covers their rounding.
    int shown = 0, halfway = 0;
    std::string places;
    for (const auto& [present, dump] : dumps) {
        const std::optional<Box> box = magenta_box(dump);
        if (!box) continue;
        const double scale = 3.0;
        const double x = box->centre_x() / scale - 160;
        places += " " + std::to_string(x);
        ++shown;
        const double phase = std::fmod(std::fmod(x, 4.0) + 4.0, 4.0);
        const bool at_frame = phase <= 0.5 || phase >= 3.5, at_half = std::abs(phase - 2) <= 0.5;
        EXPECT_TRUE(at_frame || at_half) << "present " << present << ": the square's centre at x = " << x;
        EXPECT_NEAR(box->centre_y() / scale, 220, 0.5) << "present " << present;
        if (at_half) ++halfway;
    }
    EXPECT_GE(shown, 10) << "too few presents with the square (of " << dumps.size() << " dumps)";
    EXPECT_GE(halfway, 3) << "presents halfway between game frames; places:" << places;
}

} // namespace demo_interpolation_frames_test
