// A program killed with SIGKILL while its mod writer is busy leaves every file whole: each holds
// either an earlier or a later complete content, never a mix or a cut-off copy.
#include "platform/process.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace save_kill_test {

namespace fs = std::filesystem;

nlohmann::json parse(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return nlohmann::json::parse(text, nullptr, false);
}

TEST(ModSaveKill, AKillDuringAWriteLeavesEachFileOldOrNewButWhole) {
    for (int run = 0; run < 3; ++run) {
        zanth_test::TempFolder folder;
        const fs::path mods_json = folder.path() / "mods.json";
        const fs::path mod_file = folder.path() / "mod_config" / "big.json";
        zanth::platform::ChildProcess child;
        std::string error;
        ASSERT_TRUE(child.start({ZANTH_SAVE_BURST_CHILD, folder.path().string()}, {}, error)) << error;
        // Both files have been replaced at least once before the kill, so it meets a rewrite.
        for (int i = 0;
             i < 6000 && !(fs::exists(mods_json.string() + ".bak") && fs::exists(mod_file.string() + ".bak"));
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(7 * run));
        child.kill_group();
        EXPECT_EQ(child.wait(), 128 + 9);

        const nlohmann::json list = parse(mods_json);
        ASSERT_TRUE(list.is_object()) << "run " << run;
        EXPECT_EQ(list.size(), 3u);
        ASSERT_TRUE(list["mod_order"].is_array());
        EXPECT_EQ(list["mod_order"].size(), 401u);
        ASSERT_TRUE(list["latest_game_mode"].is_string());
        EXPECT_EQ(list["latest_game_mode"].get<std::string>().rfind("mode_", 0), 0u);

        const nlohmann::json values = parse(mod_file);
        ASSERT_TRUE(values.is_object()) << "run " << run;
        const nlohmann::json& text = values["storage"]["text"];
        ASSERT_TRUE(text.is_string());
        const std::string stored = text.get<std::string>();
        ASSERT_EQ(stored.size(), std::size_t{1} << 20);
        EXPECT_EQ(stored.find_first_not_of(stored[0]), std::string::npos) << "one setting, whole";
    }
}

} // namespace save_kill_test
