// The demo's perspective scene and overlay on a 16:9 screen in a 1280 x 720 window, with the
// validation layer on. The game's 320 x 240 image is scaled by 3 there, its 4:3 middle spans window
// columns 160 to 1119, and its overlay's meters are fill rectangles on game lines 36 to 43 (window
// rows 108 to 131): the left one on columns 8 to 60, the right one on 260 to 312. Anchored, they keep
// to the wide screen's edges: window columns 24 to 182 and 1100 to 1258 (1280 - 3 x (320 - x)).
//
// The colours are the game's 5-bit channels c widened to (c << 3 | c >> 2) and then put through the
// video output's gamma, round(255 x (v / 255) ^ 0.45454544): 31 -> 255, 24 -> 198 -> 227,
// 16 -> 132 -> 189, 8 -> 66 -> 138, 3 -> 24 -> 87, 2 -> 16 -> 72, 0 -> 0.
#include "demo_course_record.h"
#include "demo_pixels.h"
#include "demo_wide_window.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace demo_wide_scene_test {

namespace fs = std::filesystem;
using demo_test::Colour;
using demo_test::DemoWideWindow;
using demo_test::expectNear;
using demo_test::pixel;

constexpr Colour left_meter{255, 189, 0};  // 31, 16, 0
constexpr Colour right_meter{0, 227, 255}; // 0, 24, 31
constexpr Colour background{72, 87, 138};  // 2, 3, 8: the picture's fill
// The meters' middle row, game line 40; nothing else of the game reaches the meters' lines near the
// edges (the scene stays between lines 48 and 192, the turning triangles near the centre).
constexpr int meter_row = 3 * 40 + 1;

struct Probe {
    int x;
    Colour colour;
    const char* what;
};

void expect_row(const fs::path& image, std::initializer_list<Probe> probes) {
    for (const Probe& probe : probes)
        expectNear(pixel(image, {probe.x, meter_row}), probe.colour,
                   probe.what + (" at " + std::to_string(probe.x)));
}

// The scene cuts its camera to the other shot every 150 frames (5 seconds), a jump of about 306 units
// and a turn of 45 degrees, far beyond 8 times the 0.1-unit steps it slides by. One run shows the
// anchored meters and then logs each cut once, as many as the game's course record counts.
TEST_F(DemoWideWindow, AnchoredMetersKeepToTheEdgesAndEveryCameraCutIsLoggedOnce) {
    const std::string window = start({"--refresh", "60", "--aspect", "16:9", "--hud", "expand"});
    console_->send("wait 10");
    EXPECT_TRUE(console_->reply("ok wait").starts_with("ok wait frames="));
    const fs::path screen = grab(window, "anchored.png");
    if (!screen.empty()) {
        expect_row(screen, {{30, left_meter, "left meter"},
                            {100, left_meter, "left meter"},
                            {176, left_meter, "left meter"},
                            {1106, right_meter, "right meter"},
                            {1180, right_meter, "right meter"},
                            {1252, right_meter, "right meter"}});
    }

    ASSERT_TRUE(demo_test::course_when(*console_, [](const DemoCourse& c) { return c.camera_cuts >= 1; }));
    // The cut's task has been drawn a few frames later; the next cut is 150 frames away.
    console_->send("wait 5");
    EXPECT_TRUE(console_->reply("ok wait").starts_with("ok wait frames="));
    const std::optional<DemoCourse> course = demo_test::course_record(*console_);
    ASSERT_TRUE(course.has_value());
    const zanth_test::ProgramRun run = quit();

    const std::regex cut_line(
        R"(\[zanth\] hfr camera cut #([0-9]+) \(gfx task [0-9]+\): moved ([0-9.]+) \(avg step )"
        R"(([0-9.]+)\), turned ([0-9.]+) deg: not interpolated\n)");
    unsigned cuts = 0;
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), cut_line), end; it != end; ++it) {
        const std::smatch& line = *it;
        ++cuts;
        EXPECT_EQ(std::stoul(line[1]), cuts) << line[0];
        EXPECT_NEAR(std::stof(line[2]), 320.0f, 20.0f) << line[0];
        EXPECT_LT(std::stof(line[3]), 1.0f) << line[0];
        EXPECT_NEAR(std::stof(line[4]), 45.0f, 0.5f) << line[0];
    }
    EXPECT_EQ(cuts, course->camera_cuts) << run.out;
    EXPECT_EQ(run.out.find("hfr camera cut #" + std::to_string(cuts + 1)), std::string::npos) << run.out;
}

// With the HUD left as the game draws it, the meters stay where the 4:3 middle has them and the
// picture's fill lies where anchored meters would be.
TEST_F(DemoWideWindow, WithTheHudOriginalTheMetersStayInTheMiddle) {
    const std::string window = start({"--aspect", "16:9", "--hud", "original"});
    console_->send("wait 10");
    EXPECT_TRUE(console_->reply("ok wait").starts_with("ok wait frames="));
    const fs::path screen = grab(window, "original.png");
    quit();
    ASSERT_FALSE(screen.empty());
    expect_row(screen, {{30, background, "left edge"},
                        {100, background, "left edge"},
                        {176, background, "left edge"},
                        {190, left_meter, "left meter"},
                        {330, left_meter, "left meter"},
                        {946, right_meter, "right meter"},
                        {1092, right_meter, "right meter"},
                        {1106, background, "right edge"},
                        {1180, background, "right edge"},
                        {1252, background, "right edge"}});
}

} // namespace demo_wide_scene_test
