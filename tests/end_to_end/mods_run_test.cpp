// The demo run with mods in its settings folder: the scan at the runtime's start opens what it finds
// and says what it skipped or could not open, and the game still passes every one of its checks.
#include "demo_run.h"
#include "tests/mods/mod_packages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;
using demo_test::demo_rom;
using demo_test::DemoRun;
using zanth_test::ProgramRun;

TEST_F(DemoRun, TheScanOfTheModsFolderReportsWhatItOpensSkipsAndRefuses) {
    const fs::path settings = temp_.path() / "settings";
    const fs::path mods = settings / "mods";
    mod_test::zip_package(mods / "demo_tools.nrm", {{"mod.json", mod_test::manifest("demo_tools")}});
    mod_test::zip_package(mods / "sequel_pack.nrm",
                          {{"mod.json", mod_test::manifest("sequel_pack", "sequel")}});
    zip_test::write_bytes(mods / "readme.txt", zip_test::as_bytes("Put mods here.\n"));

    const ProgramRun result = play(settings, {"--no-ui", "--rom", demo_rom.string()}, 1);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    for (const std::string line :
         {"Opening mod demo_tools\n", "Opening mod sequel_pack\n", "Skipping non-mod readme.txt\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
    const std::string refused = "Error opening mod " + (mods / "sequel_pack.nrm").string() +
                                ": Mod is for a different game (sequel)\n";
    const std::size_t refused_at = result.out.find(refused);
    ASSERT_NE(refused_at, std::string::npos) << result.out;
    EXPECT_GT(refused_at, result.out.find("Opening mod demo_tools"))
        << "failures are reported after the scan";
    EXPECT_GT(refused_at, result.out.find("Skipping non-mod readme.txt"));
    EXPECT_EQ(result.out.find("Error opening mod " + (mods / "demo_tools.nrm").string()), std::string::npos);
    EXPECT_EQ(result.err.find("stand-in: mods"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_directory(settings / "mod_config"));
    expect_demo_passed(settings, 1);
}

} // namespace
