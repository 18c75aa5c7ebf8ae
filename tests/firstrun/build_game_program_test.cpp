// "zanth --build-game" run as a child process on a demo ROM: the ROM is kept as the stored copy,
// an explicit library that does not load ends with 4 and nothing is built, a busy settings
// folder ends with 6, and a start without any ROM ends with 1 and its hint.
#include "firstrun/settings_lock.h"

#include "env_var.h"
#include "run_tool.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace build_game_program_test {

namespace fs = std::filesystem;
using zanth::test::EnvVar;
using zanth::test::TempFolder;

const std::string program = std::string(ZANTH_BINARY_DIR) + "/bin/zanth";
const fs::path demo_rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.1.v64";

class BuildGameProgram : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
    }
    fixtures::ToolRun run(std::vector<std::string> extra) {
        std::vector<std::string> args{program, "--config", settings_.string(), "--build-game"};
        args.insert(args.end(), extra.begin(), extra.end());
        return fixtures::run_tool(args);
    }
    TempFolder temp_;
    fs::path settings_ = temp_ / "settings";
    // Every edition counts as runnable with an explicit library, whether recipes ship or not.
    EnvVar game_lib_{"ZANTH_GAME_LIB", (temp_ / "missing.so").c_str()};
    EnvVar ui_{"ZANTH_UI", nullptr};
};

TEST_F(BuildGameProgram, KeepsTheRomAndRefusesAnExplicitLibraryThatDoesNotLoad) {
    fixtures::ToolRun result = run({"--rom", demo_rom.string()});
    EXPECT_EQ(result.status, 4) << result.err;
    EXPECT_NE(result.err.find("[zanth] cannot prepare the game for Orlavel demo (USA, 1.1):\ncannot load " +
                              (temp_ / "missing.so").string()),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::exists(settings_ / "zanth1.demo.us11.z64")) << "the byte-swapped dump is kept as .z64";
    EXPECT_FALSE(fs::exists(settings_ / "game")) << "nothing is built for an explicit library";
    std::string log = zanth::test::read_file(settings_ / "first-run.log");
    EXPECT_NE(log.find("ROM offered: " + demo_rom.string() + " -> rom_ok"), std::string::npos) << log;
    EXPECT_NE(log.find("the game library has to be built: cannot load "), std::string::npos) << log;

    // The next start finds the stored copy without --rom.
    result = run({});
    EXPECT_EQ(result.status, 4) << result.err;
    log = zanth::test::read_file(settings_ / "first-run.log");
    EXPECT_NE(log.rfind("ROM: Orlavel demo (USA, 1.1)"), log.find("ROM: Orlavel demo (USA, 1.1)")) << log;
}

TEST_F(BuildGameProgram, NoRomAtAllEndsWithOneAndTheHint) {
    fixtures::ToolRun result = run({});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("[zanth] no stored ROM; pass --rom /path/to/demo-us-1.1.z64 (.n64/.v64 also "
                              "accepted)\n[zanth] this build runs:\n  Orlavel demo (USA, 1.1)"),
              std::string::npos)
        << result.err;
}

TEST_F(BuildGameProgram, BusySettingsFolderEndsWithSix) {
    fs::create_directories(settings_);
    std::string error;
    ASSERT_EQ(zanth::firstrun::lock_settings_folder(settings_ / zanth::firstrun::lock_file_name, error),
              zanth::firstrun::lock_held)
        << error;
    fixtures::ToolRun result = run({"--rom", demo_rom.string()});
    EXPECT_EQ(result.status, 6);
    EXPECT_NE(result.err.find("[zanth] Already running: "), std::string::npos) << result.err;
}

} // namespace build_game_program_test
