// Saving an edited pack database into its folder: the first save of a folder without a database,
// saving twice (the earlier file kept as ".old"), and saves that fail leaving every file as it was.
#include "lumara/textures/replacement_editing.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace replacement_editing_test {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ReplacementEditingTest, SavingKeepsTheReplacedDatabaseAsOld) {
    zanth_test::TempFolder folder;
    const fs::path database = folder.path() / "lumara.json";
    const fs::path old = folder.path() / "lumara.json.old";
    Lumara::ReplacementMap map;

    ASSERT_TRUE(Lumara::saveReplacementDatabaseFile(folder.path(), map));
    EXPECT_FALSE(fs::exists(old)); // nothing was replaced
    const std::string first = contents(database);
    EXPECT_EQ(nlohmann::json::parse(first)["configuration"]["defaultOperation"], "stream");

    map.database.config.defaultOperation = Lumara::ReplacementOperation::Stall;
    ASSERT_TRUE(Lumara::saveReplacementDatabaseFile(folder.path(), map));
    EXPECT_EQ(contents(old), first);
    const std::string second = contents(database);
    EXPECT_EQ(nlohmann::json::parse(second)["configuration"]["defaultOperation"], "stall");

    map.database.config.defaultShift = Lumara::ReplacementShift::None;
    ASSERT_TRUE(Lumara::saveReplacementDatabaseFile(folder.path(), map));
    EXPECT_EQ(contents(old), second);
    EXPECT_FALSE(fs::exists(folder.path() / "lumara.json.new"));
}

TEST(ReplacementEditingTest, FailedSavesLeaveTheFilesAsTheyWere) {
    zanth_test::TempFolder folder;
    const fs::path database = folder.path() / "lumara.json";
    std::ofstream(database) << "{}";
    std::ofstream(folder.path() / "lumara.json.old") << "older";
    Lumara::ReplacementMap map;

    // A text the JSON library cannot print.
    Lumara::ReplacementTexture entry;
    entry.path = "\xff";
    map.database.textures.push_back(entry);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Lumara::saveReplacementDatabaseFile(folder.path(), map));
    EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("JSON writing error: "));

    // A folder that is not there.
    map.database.textures.clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Lumara::saveReplacementDatabaseFile(folder.path() / "missing", map));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");

    // An old file that cannot be moved aside: a folder stands at its name.
    fs::remove(folder.path() / "lumara.json.old");
    fs::create_directories(folder.path() / "lumara.json.old" / "inside");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Lumara::saveReplacementDatabaseFile(folder.path(), map));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(contents(database), "{}");
    EXPECT_FALSE(fs::exists(folder.path() / "lumara.json.new"));
}

} // namespace replacement_editing_test
