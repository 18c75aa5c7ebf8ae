// The interpolation's console words over the demo with interpolated frames on (refresh 60) and the
// Vulkan validation layer on, all in one run: the matching's self-test, present captures into a
// folder the script names, the camera the demo's projection implies, and the renderer's call table of
// one interpolated frame beside the host's scan of the same task. The run's window is 16:9 with the
// "aspect" option 16:9, and the captures show the demo's magenta square (16 x 16 game pixels) square.
#include "demo_console.h"
#include "demo_course_record.h"
#include "demo_library.h"
#include "tests/firstrun/run_tool.h"
#include "tests/host/private_display.h"
#include "tests/host/program_runner.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace demo_interpolation_console_test {

namespace fs = std::filesystem;
using demo_test::Console;

const fs::path demo_rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.1.z64";

const fs::path xdotool = "/usr/bin/xdotool";

std::vector<double> numbers(const std::string& text) {
    std::vector<double> values;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(std::stod(item));
    return values;
}

void expect_near(const std::vector<double>& seen, const std::vector<double>& wanted, double tolerance,
                 const std::string& what) {
    ASSERT_EQ(seen.size(), wanted.size()) << what;
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], wanted[i], tolerance) << what << " " << i;
}

// The self-test's fifteen runs: every synthetic case under every matching mode, in that order.
void expect_selftest(const std::string& reply, int n) {
    std::string pattern = "ok ids selftest n=" + std::to_string(n);
    for (const char* name : {"one_parent_scattered", "one_parent_fewer", "tier2_one_shape", "many_parents", "static"}) {
        for (const char* mode : {"naive", "grid", "grid\\+budget"})
            pattern += std::string(" \\| ") + name + "/" + mode + " wall=[0-9]+us cpu=0us";
    }
    EXPECT_TRUE(std::regex_match(reply, std::regex(pattern))) << reply;
}

// The width / height of the magenta square's bounding box in `image`; 0 when it shows no magenta.
double square_ratio(const fs::path& image) {
    const fixtures::ToolRun run = fixtures::run_tool({"convert", image.string(), "-alpha", "off", "-fuzz", "3%",
                                                      "-fill", "black", "+opaque", "#FF00FF", "-trim", "-format",
                                                      "%w %h", "info:"});
    double width = 0, height = 0;
    std::istringstream(run.out) >> width >> height;
    // An image without the colour trims to a single black pixel.
    return width < 2 || height < 2 ? 0.0 : width / height;
}

// The captures in `folder`, each as "NAME WxH" the way ImageMagick reads it.
std::vector<std::string> captures(const fs::path& folder) {
    std::vector<std::string> args = {"identify", "-format", "%f %wx%h\n"};
    if (fs::exists(folder)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) args.push_back(entry.path().string());
    }
    if (args.size() == 3) return {};
    const fixtures::ToolRun run = fixtures::run_tool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The game window's size as the X server has it, "WxH".
std::string window_size(const std::map<std::string, std::string>& on_display) {
    const zanth_test::ProgramRun run = zanth_test::run_program_at(
        xdotool, {"search", "--sync", "--name", "Orlavel", "getwindowgeometry", "--shell"}, on_display);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string width, height;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("WIDTH=")) width = line.substr(6);
        if (line.starts_with("HEIGHT=")) height = line.substr(7);
    }
    return width + "x" + height;
}

// On an X server of its own, so that the window found by its name is this run's.
TEST(DemoInterpolationConsole, SelftestCapturesCameraAndCallTablesInOneRun) {
    if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
    for (const fs::path& tool : {xdotool, fs::path("/usr/bin/Xvfb")}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed (tools/setup.sh installs it)";
    }
    const zanth_test::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const std::map<std::string, std::string> on_display{{"DISPLAY", display.name()}};
    zanth_test::TempFolder temp;
    const fs::path settings = temp.path() / "settings";
    const fs::path shots = temp.path() / "shots" / "pcap";
    const fs::path calls = temp.path() / "calls.txt";
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    std::ofstream(settings / "graphics.cfg") << "cfg_rev=3\naspect=16:9\nwindow=1280x720\n";

    Console console(ZANTH_PROGRAM,
                    {"--config", settings.string(), "--no-ui", "--control", "--no-keyboard", "--rom", demo_rom.string(),
                     "--refresh", "60"},
                    {{"DISPLAY", display.name()}, {"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"}});
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    EXPECT_TRUE(demo_test::game_reads_its_controllers(console));
    const std::string window = window_size(on_display);
    EXPECT_EQ(window, "1280x720");
    // The frames looked at are placed by the game's own count, not by how long the words before them
    // took: past the heavy frame (30), whose objects the frame before it does not have, and well before
    // the camera's first cut (150), whose frame is not interpolated.
    ASSERT_TRUE(demo_test::course_when(console, [](const DemoCourse& c) { return c.frames >= 40; }));

    // The matching gives up on what it has not paired once its time budget has passed, and a busy
    // machine can take the game thread away for longer than that: without the budget, what it pairs
    // in the frame captured next does not depend on the machine.
    console.send("ids budget 0");
    EXPECT_TRUE(console.reply("ok ids").starts_with("ok ids "));

    // The first projection each frame loads is the scene's camera: view times perspective, its eye
    // 400 units from the centre, turned 22.5 degrees to one side (which side is the shot's), and slid
    // 0.1 unit a frame to its right for at most 150 frames. So the view direction is (-s, 0, -c) with
    // s = +-sin 22.5 and c = cos 22.5, the eye lies 400 units behind the centre along it, and its slide
    // is its distance along the camera's right (c, 0, -s). About 40 frames in, no cut has come yet.
    console.send("hfrcam");
    const std::string camera = console.reply("ok hfrcam");
    std::smatch found;
    ASSERT_TRUE(std::regex_match(camera, found,
                                 std::regex("ok hfrcam cuts=([0-9]+) frames=([0-9]+) last_jump=[-0-9.]+ "
                                            "last_angle=[-0-9.]+ avg_step=[-0-9.]+ cam=([-0-9.,]+) dir=([-0-9.,]+)")))
        << camera;
    EXPECT_EQ(found[1], "0");
    EXPECT_GT(std::stoull(found[2]), 0u) << "consecutive frames' cameras were compared";
    const std::vector<double> eye = numbers(found[3]), dir = numbers(found[4]);
    ASSERT_EQ(eye.size(), 3u);
    const double c = std::cos(std::numbers::pi / 8), s = dir.size() == 3 && dir[0] > 0 ? -std::sin(std::numbers::pi / 8)
                                                                                   : std::sin(std::numbers::pi / 8);
    expect_near(dir, {-s, 0.0, -c}, 0.0005, "view direction");
    EXPECT_NEAR(eye[1], 0.0, 0.05) << "eye height";
    EXPECT_NEAR(eye[0] * -s + eye[2] * -c, -400.0, 0.1) << "the eye's distance behind the centre";
    const double slide = eye[0] * c - eye[2] * s;
    EXPECT_GE(slide, -0.05) << "the eye's slide";
    EXPECT_LE(slide, 15.0) << "the eye's slide";

    console.send("idscalls " + calls.string());
    const std::string table = console.reply("ok idscalls");
    console.send("ids budget 600");
    EXPECT_TRUE(console.reply("ok ids").starts_with("ok ids "));

    // Every second present goes to a folder that does not exist yet; the console makes it.
    console.send("pcap 2 " + shots.string());
    EXPECT_TRUE(std::regex_match(console.reply("ok pcap"), std::regex("ok pcap every=2 composited=[0-9]+")));
    console.send("wait 30");
    EXPECT_TRUE(console.reply("ok wait").starts_with("ok wait frames="));
    console.send("pcap 0");
    EXPECT_TRUE(std::regex_match(console.reply("ok pcap"), std::regex("ok pcap every=0 composited=[0-9]+")));

    // A small count keeps the fifteen timed runs short; the words' shape does not depend on it.
    console.send("ids selftest 200");
    expect_selftest(console.reply("ok ids selftest"), 200);
    console.send("quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string* text : {&run.out, &run.err})
        EXPECT_EQ(text->find("Validation Error"), std::string::npos) << *text;

    // The capture writers finish before the program ends.
    const std::vector<std::string> shown = captures(shots);
    EXPECT_FALSE(shown.empty()) << "no captures in " << shots;
    int squares = 0;
    for (const std::string& line : shown) {
        EXPECT_TRUE(std::regex_match(line, std::regex("present_[0-9]{6}_" + window + "\\.png " + window))) << line;
        // A few captures tell whether the wide view keeps the square's shape.
        if (squares == 4) continue;
        const double ratio = square_ratio(shots / line.substr(0, line.find(' ')));
        if (ratio == 0) continue;
        ++squares;
        EXPECT_NEAR(ratio, 1.0, 0.1) << line << ": the square's width / height";
    }
    EXPECT_GT(squares, 0) << "no capture showed the square";

    // The demo's modelview matrices (the view, the sub-list's pushed offset, and whatever else a frame
    // places) follow on from frame to frame, so the renderer pairs every one; the file shows the host's
    // scan of the task lettered by the renderer's table, then the table itself.
    ASSERT_TRUE(std::regex_match(table, found, std::regex("ok idscalls task=[0-9]+ transforms=([0-9]+) "
                                                          "paired=([0-9]+) skipped=0")))
        << table;
    const std::size_t transforms = std::stoul(found[1]);
    EXPECT_GE(transforms, 2u);
    EXPECT_EQ(found[2], found[1]);
    std::ifstream in(calls);
    std::vector<std::string> scan, listed;
    bool in_table = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "# ---- Lumara call tables of this frame ----") {
            in_table = true;
        } else if (!line.starts_with("#")) {
            (in_table ? listed : scan).push_back(line);
        }
    }
    ASSERT_EQ(scan.size(), transforms) << "the task's transforms";
    ASSERT_EQ(listed.size(), scan.size()) << "one table entry per transform";
    for (std::size_t i = 0; i < scan.size(); ++i) {
        EXPECT_TRUE(std::regex_match(scan[i], std::regex("P +" + std::to_string(i) + " mtx=([0-9A-F]{6}) .*"))) << scan[i];
        EXPECT_EQ(listed[i], scan[i].substr(scan[i].find("mtx=") + 4, 6) + " P") << "the table names the same matrix";
    }
}

} // namespace demo_interpolation_console_test
