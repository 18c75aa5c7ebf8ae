// The display-list tracer on the demo's frames: option-driven dumps of two tasks, the summary line of
// the first with the counts of the demo's list, and the console's "dl" figures.
#include "demo_console.h"
#include "demo_library.h"
#include "tests/firstrun/run_tool.h"
#include "tests/host/program_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

namespace demo_dl_trace_test {

namespace fs = std::filesystem;
using demo_test::Console;
using zanth_test::TempFolder;

const fs::path demo_rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.1.z64";

// ImageMagick's "R,G,B" of one pixel of the file.
std::string pixel(const fs::path& file, int x, int y) {
    const std::string at = std::to_string(x) + "," + std::to_string(y);
    const fixtures::ToolRun run = fixtures::run_tool(
        {"convert", file.string(), "-format",
         "%[fx:round(255*p{" + at + "}.r)],%[fx:round(255*p{" + at + "}.g)],%[fx:round(255*p{" + at + "}.b)]",
         "info:"});
    return run.out;
}

// Waits, as long as the program runs, for the file; the time limit only keeps a broken run from hanging.
bool wait_for_file(const fs::path& file) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

TEST(DemoDlTrace, DumpFramesWritesTheTasksPicturesAndTheSummaryCountsTheList) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (tools/test.sh runs the tests under Xvfb)";
    if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
    TempFolder temp;
    const fs::path settings = temp.path() / "settings";
    const fs::path dumps = temp.path() / "dumps";
    ASSERT_TRUE(demo_test::copy_built_game(settings));

    Console console(ZANTH_PROGRAM, {"--config", settings.string(), "--no-ui", "--control", "--no-keyboard",
                                    "--border", "original", "--no-edge-fix", "--dump-dir", dumps.string(),
                                    "--dump-frames", "10,,20"});
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    console.send("dl 3");
    EXPECT_TRUE(console.reply("ok dl").starts_with("ok dl tasks=3 "));
    EXPECT_TRUE(wait_for_file(dumps / "task00020_composite2d_320x240.png"));
    console.send("quit");
    EXPECT_EQ(console.reply("ok quit"), "ok quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.err;

    // The demo's frame list by hand (the host's frame edits are off, so the tracer sees the list as the
    // game built it): the depth clear, the clear, two bands, the inset, the marker, the bar and the menu
    // cursor are eight fill rectangles, and the overlay's two meters and timer three more; the scene's
    // eight objects' two G_TRI2s each, a G_TRI1 and a G_TRI2, the sub-list's G_TRI1, one under each of the
    // two viewports and the square's G_TRI2 make 40 triangles; the sub-list's and the cursor's calls and
    // the branch to the tail are three lists; 15 matrices (the scene's camera and its objects' eight, two
    // projections, the view, the sub-list's offset, the orthographic projection again and the square's
    // model matrix); 8 x 8 + 6 + 3 + 4 vertices; one texture image, drawn by two texture rectangles.
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(run.out, summary, std::regex("\\[dl\\] task 10 ucode 0x[0-9A-F]{8} dl 0x[0-9A-F]{6}: "
                                                               "cmds=[0-9]+ (dls=.*)\n")))
        << run.out;
    const std::string counts = summary[1].str();
    const std::string cimg = counts.substr(counts.find("cimg=0x") + 7, 6);
    EXPECT_TRUE(cimg == "400000" || cimg == "440000") << counts;
    EXPECT_EQ(counts, "dls=3 mtx=15 vtx=77 tris=40 texrects=2 fillrects=11 loads=1 timgs=1 cimg=0x" + cimg +
                          " w=320");
    EXPECT_NE(run.out.find("[dl]   dumped 1 textures + composite ("), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(dumps / "task00010_composite2d_320x240.png"));
    EXPECT_TRUE(fs::exists(dumps / ("task00010_rdram_cimg_" + cimg + ".png")));
    EXPECT_FALSE(fs::exists(dumps / "task00011_composite2d_320x240.png"));

    // The texture's file: the one "task00010_tex_..." of the demo's 16 x 16 RGBA16 texture.
    fs::path texture;
    for (const auto& entry : fs::directory_iterator(dumps)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("task00010_tex_") && name.ends_with("_RGBA16_16x16.png")) texture = entry.path();
    }
    ASSERT_FALSE(texture.empty());

    // The demo's fill colours 0x10,0x18,0x40 and the bar's 0xF0,0x60,0xC0 in RGBA5551, widened by
    // x 2156535 >> 18.
    const fs::path composite = dumps / "task00010_composite2d_320x240.png";
    EXPECT_EQ(pixel(composite, 12, 12), "16,24,65");
    EXPECT_EQ(pixel(composite, 16, 207), "246,98,197");
    // The menu cursor on its first row, gold (0xF0,0xC0,0x20): 120 x 10 pixels from (100, 96).
    EXPECT_EQ(pixel(composite, 105, 100), "246,197,32");
    // The texture rectangle at (304, 224), one texel per pixel.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 2}, std::pair{15, 15}, std::pair{4, 11}}) {
        EXPECT_EQ(pixel(composite, 304 + x, 224 + y), pixel(texture, x, y)) << x << "," << y;
    }
    // The small one at (296, 200), two texels per pixel.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 2}, std::pair{7, 7}, std::pair{2, 6}}) {
        EXPECT_EQ(pixel(composite, 296 + x, 200 + y), pixel(texture, 2 * x, 2 * y)) << x << "," << y;
    }
}

} // namespace demo_dl_trace_test
