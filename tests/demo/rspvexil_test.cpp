// RSPVexil, the audio-microcode stand-in, serves only a code blob that names the demo's command format,
// and writes its output beside the recipe only.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace rspvexil_test {

namespace fs = std::filesystem;

// The tests start the tool as a separate process from the build tree, so it has to be built there
// before they run.
const std::string kTool = std::string(ZANTH_BINARY_DIR) + "/bin/resources/tools/RSPVexil";

// Each test works in a folder of its own: run() writes the two input files there, starts the tool
// and captures its output, and the test then checks the exit code, the message and which files
// were left.
class RspVexil : public testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes that run side by side out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("zanth-rspvexil-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(folder_, ec);
    }

    int run(const std::string& recipe, const std::string& blob, std::string& output) {
        // Each temporary stream closes at the end of its statement, so both files are complete
        // before the tool starts.
        std::ofstream(folder_ / "codeblob.bin", std::ios::binary) << blob;
        std::ofstream(folder_ / "zanth1.aspMain.toml") << recipe;
        return zanth::platform::run_process_captured({kTool, (folder_ / "zanth1.aspMain.toml").string()},
                                                     output);
    }

    fs::path folder_;
};

constexpr const char* kRecipe = "[input]\ncode_blob = \"codeblob.bin\"\nmicrocode_name = \"DEMO AUDIO\"\n";

TEST_F(RspVexil, WritesTheRendererForABlobThatNamesTheFormat) {
    std::string output;
    // The blob has zero bytes at both ends, so its length is given: 2 bytes, 17 of text and 1 more
    // make 20. Without it the string would end at the first zero byte and be empty.
    ASSERT_EQ(run(kRecipe, std::string("\0\1ucode: DEMO AUDIO\0", 20), output), 0) << output;
    EXPECT_NE(output.find("[RSPVexil] stand-in:"), std::string::npos) << output;
    ASSERT_TRUE(fs::exists(folder_ / "n_aspMain.cpp"));
    EXPECT_FALSE(fs::exists(folder_ / "n_aspMain.cpp.tmp"));
}

TEST_F(RspVexil, RefusesWhatItCannotServe) {
    const std::pair<std::string, std::string> cases[] = {
        {kRecipe, "[RSPVexil] error: the code blob holds no microcode named \"DEMO AUDIO\""},
        {"[input]\ncode_blob = \"codeblob.bin\"\n", "needs the strings 'code_blob' and 'microcode_name'"},
        {std::string(kRecipe) + "[output]\nfile = \"../n_aspMain.cpp\"\n", "'file' must be a file name"},
        {"[input\n", "[RSPVexil] error: zanth1.aspMain.toml: line 1:"},
    };
    // All four recipes go with the same blob, which lacks the name, so the last three rows also
    // show that a faulty recipe is reported ahead of the blob.
    for (const auto& [recipe, message] : cases) {
        std::string output;
        EXPECT_EQ(run(recipe, "another game's code", output), 1) << recipe;
        EXPECT_NE(output.find(message), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(folder_ / "n_aspMain.cpp")) << recipe;
    }
    std::string output;
    // A call without a recipe ends with 2, which sets wrong usage apart from a refused recipe's 1.
    EXPECT_EQ(zanth::platform::run_process_captured({kTool}, output), 2);
}

} // namespace rspvexil_test
