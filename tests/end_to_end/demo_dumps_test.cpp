// The demo's frames dumped as PNG files the way a script asks for them: every thirtieth frame the game
// showed, read from its memory, and every thirtieth present with the console's own image beside it.
// Each file's name gives its size; pngcheck and ImageMagick read every file back at that size, and no
// half-written file is left. The presents' own pixels, and so their files, come once the frames are
// rendered into the render targets the present thread reads; every one written is checked here. The
// images read from guest memory show what the renderer wrote back there at the end of each frame.
#include "demo_library.h"
#include "demo_pixels.h"
#include "demo_run.h"
#include "tests/firstrun/run_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace demo_dumps_test {

namespace fs = std::filesystem;
using demo_test::Colour;
using demo_test::demo_rom;
using demo_test::DemoRun;
using zanth_test::ProgramRun;

// The game's fixed pixels as guest memory holds them, each 5-bit channel widened as the dumps widen
// it, (v * 2156535) >> 18, without the video output's gamma: the background, 2, 3, 8; the marker
// near the top right, 4, 28, 12; the texture rectangle's quadrants, 31 for a full channel and 16 for
// the grey. A frame dump starts at the VI origin, one line further into the buffer than a present's
// native image: the points lie at least a line inside their areas (the marker's lower half lies
// under the aligned fill rectangle).
const Colour guestBackground{16, 24, 65};

void expectGuestMemoryPixels(const fs::path& image) {
    SCOPED_TRACE(image.string());
    struct Point {
        int x;
        int y;
        Colour colour;
        const char* what;
    };
    const Point points[] = {{4, 4, guestBackground, "background"},   {303, 10, {32, 230, 98}, "marker"},
                            {307, 227, {255, 0, 0}, "red texel"},  {315, 227, {0, 255, 0}, "green texel"},
                            {307, 235, {0, 0, 255}, "blue texel"}, {315, 235, {131, 131, 131}, "grey texel"}};
    for (const Point& point : points) {
        demo_test::expectNear(demo_test::pixel(image, {point.x, point.y}), point.colour, point.what, 0);
    }
}

TEST_F(DemoRun, FramesAndPresentsAreDumpedAsPngFiles) {
    const fs::path settings = temp_.path() / "settings";
    const fs::path dumps = temp_.path() / "dumps";
    ASSERT_TRUE(demo_test::copy_built_game(settings));

    // The first frames and presents can come before the game drew anything (frame 3 too, when the game
    // boots slowly): the run goes on until frame 3 was dumped and the newest frame dump and present's
    // native image show the game's background. Each newest file is read once.
    std::map<std::string, bool> drawn;
    const auto showsTheGame = [&](const std::string& name) {
        const auto [known, added] = drawn.emplace(name, false);
        if (added) known->second = demo_test::isNear(demo_test::pixel(dumps / name, {4, 4}), guestBackground, 0);
        return known->second;
    };
    const auto drawnFramesDumped = [&](const DemoResults& results) {
        if (!checks_done(results) || !fs::exists(dumps)) return false;
        bool frame3 = false;
        std::string frame;
        std::string native;
        for (const fs::directory_entry& entry : fs::directory_iterator(dumps)) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with(".png")) continue;
            frame3 = frame3 || name.starts_with("lumara_frame000003_");
            if (name.starts_with("lumara_frame")) frame = std::max(frame, name);
            if (name.find("_native_") != std::string::npos) native = std::max(native, name);
        }
        return frame3 && !native.empty() && showsTheGame(frame) && showsTheGame(native);
    };
    const ProgramRun result =
        play(settings,
             {"--no-ui", "--msaa", "0", "--aspect", "original", "--dump-dir", dumps.string(), "--present-dump-every",
              "30", "--present-pair", "--lumara-dump-every", "30", "--lumara-dump-frames", "3"},
             1, drawnFramesDumped);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    expect_demo_passed(settings, 1);
    EXPECT_EQ(result.err.find("cannot write"), std::string::npos) << result.err;

    // The demo shows 320 x 237 16-bit frames (vertical start 0x025 to 0x1FF, Y scale 1.0).
    std::set<std::string> logged;
    const std::regex frame_line("\\[lumara\\] frame ([0-9]+) \\(gfx task [0-9]+\\): VI origin 0x([0-9A-F]{6}) "
                                "320x237 16-bit, mean level [0-9]+\\.[0-9] -> ([^\n]+)\n");
    std::smatch line;
    for (auto from = result.out.cbegin(); std::regex_search(from, result.out.cend(), line, frame_line);
         from = line.suffix().first) {
        const unsigned long long frame = std::stoull(line[1]);
        EXPECT_TRUE(frame % 30 == 0 || frame == 3) << line[0];
        char name[64];
        std::snprintf(name, sizeof name, "lumara_frame%06llu_320x237_%s.png", frame, line[2].str().c_str());
        EXPECT_EQ(fs::path(line[3].str()), dumps / name);
        logged.insert(name);
    }
    ASSERT_FALSE(logged.empty()) << "frame 0 at least is dumped\n" << result.out;

    const std::regex present_line("\\[lumara\\] present ([0-9]+): ([0-9]+)x([0-9]+)( \\(not shown: window "
                                  "occluded\\))? -> ([^\n]+)\n");
    std::set<std::string> natives;
    for (auto from = result.out.cbegin(); std::regex_search(from, result.out.cend(), line, present_line);
         from = line.suffix().first) {
        EXPECT_EQ(std::stoull(line[1]) % 30, 0u) << line[0];
        logged.insert(fs::path(line[5].str()).filename().string());
        // Each present's pair: the console's own 320 x 240 image of the same present.
        char native[64];
        std::snprintf(native, sizeof native, "present_%06llu_native_320x240.png", std::stoull(line[1]));
        natives.insert(native);
    }

    // Every file in the folder is a whole PNG of the size its name gives, and every dump logged is there.
    const std::regex sized_name("(lumara_frame|present_)[0-9]{6}_(native_)?([0-9]+)x([0-9]+)(_[0-9A-F]{6})?\\.png");
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dumps)) {
        const std::string name = entry.path().filename().string();
        found.insert(name);
        std::smatch size;
        ASSERT_TRUE(std::regex_match(name, size, sized_name)) << name;
        EXPECT_EQ(fixtures::run_tool({"pngcheck", "-q", entry.path().string()}).status, 0) << name;
        const fixtures::ToolRun identify = fixtures::run_tool({"identify", "-format", "%w %h", entry.path().string()});
        EXPECT_EQ(identify.out, size[3].str() + " " + size[4].str()) << name;
    }
    for (const std::string& name : logged) EXPECT_EQ(found.count(name), 1u) << name;
    for (const std::string& name : natives) EXPECT_EQ(found.count(name), 1u) << name;
    for (const std::string& name : found) {
        if (name.find("_native_") == std::string::npos) {
            EXPECT_EQ(logged.count(name), 1u) << name << " not logged";
        }
    }

    // The newest frame of each kind: the game has drawn by then.
    const auto newest = [&](const std::string& prefix, const std::string& infix) {
        std::string last;
        for (const std::string& name : found) {
            if (name.starts_with(prefix) && name.find(infix) != std::string::npos) last = std::max(last, name);
        }
        return last;
    };
    const std::string frame = newest("lumara_frame", "");
    const std::string native = newest("present_", "_native_");
    ASSERT_FALSE(native.empty()) << "a present's native image is dumped";
    expectGuestMemoryPixels(dumps / frame);
    expectGuestMemoryPixels(dumps / native);
}

} // namespace demo_dumps_test
