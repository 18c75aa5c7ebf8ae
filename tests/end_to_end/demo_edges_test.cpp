// The console's "edges" measurement over the demo's presents, as a script asks for it: the reply
// counts the frames compared (one fewer than measured; a one-frame request measures two) and gives the
// presents' size, and the folder the script made gets at most six of the measured presents as whole
// PNG files named by present number and size.
#include "demo_console.h"
#include "demo_library.h"
#include "tests/firstrun/run_tool.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace demo_edges_test {

namespace fs = std::filesystem;
using demo_test::Console;

const fs::path demo_rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.1.z64";

// The PNG files in `folder`, each checked whole and of the size `size` ("WxH") its name gives.
std::vector<std::string> edge_images(const fs::path& folder, const std::string& size) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    const std::regex name_form("edges_[0-9]{6}_" + size + "\\.png");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        names.push_back(name);
        EXPECT_TRUE(std::regex_match(name, name_form)) << name;
        EXPECT_EQ(fixtures::run_tool({"pngcheck", "-q", entry.path().string()}).status, 0) << name;
        const std::string shown = fixtures::run_tool({"identify", "-format", "%wx%h", entry.path().string()}).out;
        EXPECT_EQ(shown, size) << name;
    }
    return names;
}

TEST(DemoEdges, TheConsoleMeasuresThePresentsBordersAndKeepsSomeAsImages) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (tools/test.sh runs the tests under Xvfb)";
    if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
    zanth_test::TempFolder temp;
    const fs::path settings = temp.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));

    Console console(ZANTH_PROGRAM,
                    {"--config", settings.string(), "--no-ui", "--control", "--no-keyboard", "--rom", demo_rom.string()});
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    EXPECT_TRUE(demo_test::game_reads_its_controllers(console));
    console.send("wait 5");
    EXPECT_TRUE(console.reply("ok wait").starts_with("ok wait frames="));

    const std::regex reply_form("ok edges frames=([0-9]+) size=([0-9]+x[0-9]+) band=([0-9]+) left_mean=[0-9.]+ "
                                "left_max=[0-9.]+ right_mean=[0-9.]+ right_max=[0-9.]+ col_max=[0-9.]+ col_x=-?[0-9]+ "
                                "top_mean=[0-9.]+ top_max=[0-9.]+ bottom_mean=[0-9.]+ bottom_max=[0-9.]+ "
                                "row_max=[0-9.]+ row_y=-?[0-9]+");
    struct Request {
        int frames;       // asked for
        int compared;     // in the reply
        std::size_t kept; // images in the folder
    };
    const Request requests[] = {{1, 1, 2}, {8, 7, 6}};
    std::vector<std::string> sizes;
    for (const Request& request : requests) {
        SCOPED_TRACE(request.frames);
        const fs::path folder = temp.path() / ("edges" + std::to_string(request.frames));
        fs::create_directories(folder);
        console.send("edges " + std::to_string(request.frames) + " " + folder.string());
        const std::string reply = console.reply("ok edges");
        std::smatch found;
        ASSERT_TRUE(std::regex_match(reply, found, reply_form)) << reply;
        EXPECT_EQ(std::stoi(found[1]), request.compared);
        sizes.push_back(found[2]);
        EXPECT_EQ(std::stoi(found[3]), std::max(1, std::stoi(found[2]) / 24)) << "the bands are a 24th of the width";
    }
    // The capture's writers finish the images before the program ends.
    console.send("quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const fs::path folder = temp.path() / ("edges" + std::to_string(requests[i].frames));
        EXPECT_EQ(edge_images(folder, sizes[i]).size(), requests[i].kept) << folder;
    }
}

} // namespace demo_edges_test
