// The demo under the console's measurements, with the Vulkan validation layer on: a frame-time recording
// over 120 frames with its CSV and the spans of the host's audio, display-list and screen-update work,
// the display-list canary's lines for the first graphics tasks, and the latency of A presses that move
// the demo's menu cursor, measured by the cursor and, on a held picture, by the image.
#include "demo_console.h"
#include "demo_library.h"
#include "tests/firstrun/run_tool.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace demo_measurements_test {

namespace fs = std::filesystem;
using demo_test::Console;

const fs::path demo_rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.1.z64";

TEST(DemoMeasurements, FrameTimeRecordingAndCanaryOverTheDemo) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (tools/test.sh runs the tests under Xvfb)";
    if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
    zanth_test::TempFolder temp;
    const fs::path settings = temp.path() / "settings";
    const fs::path csv = temp.path() / "out.csv";
    ASSERT_TRUE(demo_test::copy_built_game(settings));

    Console console(ZANTH_PROGRAM,
                    {"--config", settings.string(), "--no-ui", "--control", "--no-keyboard", "--rom", demo_rom.string()},
                    {{"ZANTH_DL_CANARY", "1"}, {"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"}});
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    EXPECT_TRUE(demo_test::game_reads_its_controllers(console));
    console.send("ftime stop");
    EXPECT_EQ(console.reply("err ftime"), "err ftime not running");
    console.send("ftime start");
    EXPECT_EQ(console.reply("ok ftime"), "ok ftime started");
    console.send("wait 60");
    EXPECT_TRUE(console.reply("ok wait").starts_with("ok wait frames="));
    console.send("ftime stop " + csv.string());
    const std::string report = console.reply("ok ftime");
    EXPECT_TRUE(report.starts_with("ok ftime seconds=")) << report;
    for (const char* key : {" presented_", " composited_", " game_fps=", " game_hist=", " ids_tasks=", " erz_n=",
                            " dd_hook_us_per_task="})
        EXPECT_NE(report.find(key), std::string::npos) << key << " in " << report;
    std::ifstream in(csv);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "kind,seconds");
    std::string line;
    std::size_t game = 0;
    std::size_t workloads = 0;
    std::map<std::string, std::size_t> hook_spans = {{"audio", 0}, {"send_dl", 0}, {"update_screen", 0}};
    while (std::getline(in, line)) {
        game += line.starts_with("game,") ? 1 : 0;
        workloads += line.starts_with("span,workload") ? 1 : 0;
        for (auto& [name, count] : hook_spans) count += line.starts_with("span," + name + ",") ? 1 : 0;
    }
    EXPECT_GE(game, 3u) << "the game's frames were stamped";
    EXPECT_GE(workloads, 3u) << "the renderer's workloads were timed";
    for (const auto& [name, count] : hook_spans) EXPECT_GE(count, 1u) << "no " << name << " span was recorded";

    console.send("quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("[canary] task 0: DL 0x"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" intact  [0/1 tasks]\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("rewritten while Lumara was parsing"), std::string::npos) << run.out;
    for (const std::string* text : {&run.out, &run.err})
        EXPECT_EQ(text->find("Validation Error"), std::string::npos) << *text;
}

// Whether every present dump in `folder` is black: the presents show nothing of the game's frame.
bool presents_blank(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string maximum =
            fixtures::run_tool({"convert", entry.path().string(), "-alpha", "off", "-format", "%[fx:maxima]", "info:"})
                .out;
        if (maximum != "0") return false;
    }
    return true;
}

// Four A presses in a row, each measured by the cursor: every one starts where the last one left the
// cursor and moves it one row (the sixth row wraps to the first), so the bar the finder follows is the
// cursor itself. Then L holds the picture still and an A press is measured by the image.
TEST(DemoMeasurements, LatencyOfPressesThatMoveTheMenuCursorAndOfAPressOnAHeldPicture) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (tools/test.sh runs the tests under Xvfb)";
    if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
    zanth_test::TempFolder temp;
    const fs::path settings = temp.path() / "settings";
    const fs::path dumps = temp.path() / "dumps";
    fs::create_directories(dumps);
    // The menu's first-start hint would come and go over the picture while it is measured; its marker
    // says it was shown before.
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    std::ofstream(settings / "ui-hint-shown") << "";

    Console console(ZANTH_PROGRAM,
                    {"--config", settings.string(), "--no-ui", "--control", "--no-keyboard", "--rom", demo_rom.string(),
                     "--dump-dir", dumps.string(), "--present-dump-every", "60"},
                    {{"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"}});
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    EXPECT_TRUE(demo_test::game_reads_its_controllers(console));
    console.send("wait 15");
    EXPECT_TRUE(console.reply("ok wait").starts_with("ok wait frames="));
    std::vector<std::string> cursorReplies;
    for (int press = 0; press < 4; ++press) {
        console.send("latency A");
        cursorReplies.push_back(console.reply(""));
        if (!cursorReplies.back().starts_with("ok ")) break;
    }
    console.send("press L");
    EXPECT_TRUE(console.reply("ok press").starts_with("ok press L"));
    console.send("wait 10");
    EXPECT_TRUE(console.reply("ok wait").starts_with("ok wait frames="));
    console.send("latency_image A");
    const std::string imageReply = console.reply("");
    console.send("quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    if (cursorReplies[0] == "err latency no menu cursor (gold highlight) on screen" && presents_blank(dumps))
        GTEST_SKIP() << "the presents show nothing of the game's frame yet";

    const std::regex cursorForm("ok latency ms=[0-9.]+ presents=[0-9]+ frames=[0-9]+ mode=cursor from=([0-9.]+) to=([0-9.]+)");
    ASSERT_EQ(cursorReplies.size(), 4u) << cursorReplies.back();
    std::vector<double> from;
    std::vector<double> to;
    for (const std::string& reply : cursorReplies) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(reply, match, cursorForm)) << reply;
        from.push_back(std::stod(match[1]));
        to.push_back(std::stod(match[2]));
    }
    // The rows lie evenly apart: one step is the first press's move, whichever row it started from.
    const double step = std::fabs(to[0] - from[0]);
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (i > 0) {
            EXPECT_NEAR(from[i], to[i - 1], 0.01) << "press " << i << " starts where the cursor was left";
        }
        const bool down = std::fabs(to[i] - from[i] - step) < 0.01;
        const bool wrapped = std::fabs(from[i] - to[i] - 5 * step) < 0.03;
        EXPECT_TRUE(down || wrapped) << "press " << i << ": from " << from[i] << " to " << to[i];
    }
    EXPECT_TRUE(std::regex_match(
        imageReply, std::regex("ok latency ms=[0-9.]+ presents=[0-9]+ frames=[0-9]+ dist=[0-9.]+ noise=[0-9.]+ "
                               "threshold=[0-9.]+")))
        << imageReply;
    for (const std::string* text : {&run.out, &run.err})
        EXPECT_EQ(text->find("Validation Error"), std::string::npos) << *text;
}

} // namespace demo_measurements_test
