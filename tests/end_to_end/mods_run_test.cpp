// The demo run with mods in its settings folder: the scan at the runtime's start opens what it finds
// and says what it skipped or could not open, and the game still passes every one of its checks.
#include "demo_run.h"
#include "tests/mods/mod_packages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A custom game mode is refused while its mod is disabled and the plain game runs instead; enabled
// through "mods.json", the game starts in it and the file records it as the mode started last.
TEST_F(DemoRun, AGameModeRunsOnlyOnceItsModIsEnabledAndIsRememberedAsTheLatest) {
    const fs::path settings = temp_.path() / "settings";
    mod_test::zip_package(
        settings / "mods" / "speedy.nrm",
        {{"mod.json", mod_test::manifest("speedy", "zanth1",
                                         R"(, "custom_gamemode": true, "enabled_by_default": false)")}});
    // "--game" takes the first edition registered under the id, which is the demo's USA 1.0.
    const fs::path rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.0.z64";
    const std::vector<std::string> words = {"--no-ui", "--rom",       rom.string(), "--game",
                                            "zanth1",  "--game-mode", "speedy"};
    const std::string refused =
        "Game mode \"speedy\" is disabled. Please enable it on the mods menu first.\n";

    const ProgramRun plain = play(settings, words, 1);
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_NE(plain.err.find(refused), std::string::npos) << plain.err;
    expect_demo_passed(settings, 1);

    zip_test::write_bytes(settings / "mods.json", zip_test::as_bytes(R"({"enabled_mods": ["speedy"]})"));
    const ProgramRun moded = play(settings, words, 2);
    ASSERT_EQ(moded.status, 0) << moded.out << moded.err;
    EXPECT_EQ(moded.err.find(refused), std::string::npos) << moded.err;
    EXPECT_EQ(moded.err.find("is not available"), std::string::npos) << moded.err;
    const zip_test::Bytes bytes = zip_test::read_bytes(settings / "mods.json");
    const std::string list(bytes.begin(), bytes.end());
    EXPECT_NE(list.find("\"latest_game_mode\": \"speedy\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"enabled_mods\": [\n        \"speedy\"\n    ]"), std::string::npos) << list;
    expect_demo_passed(settings, 2);
}

} // namespace
