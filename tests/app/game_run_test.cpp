// End-to-end runs of the program with a small game library: the window, the runtime, the game's
// start half a second in and the end of the run with its status line and status.
#include "tests/host/program_runner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace game_run_test {

using zanth_test::ProgramRun;
using zanth_test::run_program;
using zanth_test::TempFolder;

class GameRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (tools/test.sh runs the tests under Xvfb)";
        // The stored cartridge copy of the fixture edition "fixt-us-1.1" the game boots from.
        std::filesystem::copy_file(std::filesystem::path(ZANTH_FIXTURE_ROMS) / "fixture-us11.z64",
                                   settings.path() / "zanth1.fixt.us11.z64");
    }

    ProgramRun run(std::vector<std::string> args, std::map<std::string, std::string> environment = {}) {
        return run_program(words(args), with_defaults(std::move(environment)), unset);
    }

    std::vector<std::string> words(const std::vector<std::string>& args) const {
        std::vector<std::string> words{"--config", settings.path().string(), "--hidden"};
        words.insert(words.end(), args.begin(), args.end());
        return words;
    }

    static std::map<std::string, std::string> with_defaults(std::map<std::string, std::string> environment) {
        environment.emplace("SDL_AUDIODRIVER", "dummy");
        // The first-run step talks on the console: no run waits on its window.
        environment.emplace("ZANTH_UI", "0");
        return environment;
    }

    static std::string quit_line(const ProgramRun& run) {
        const std::size_t at = run.out.find("[zanth] quit t=");
        if (at == std::string::npos) return {};
        return run.out.substr(at, run.out.find('\n', at) - at);
    }

    TempFolder settings;
    const std::vector<std::string> unset{"ZANTH_GAME_LIB", "ZANTH_TEST_GAME"};
};

// The runs whose game must start get time limits that leave room for the renderer's setup, which takes
// a second or more on a CPU device.
TEST_F(GameRun, TheGameDrawsAndTheRunEndsWithStatusZeroAtItsTimeLimit) {
    const std::filesystem::path wav = settings.path() / "run.wav";
    const ProgramRun result = run({"--game-lib", ZANTH_TEST_GAME_LIBRARY, "--seconds", "6", "--verbose",
                                   "--wav", wav.string(), "--version", "fixt-us-1.1", "--window", "640x480"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[zanth] window 640x480 (set size, display scaling "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("[zanth] version: Orlavel fixture (USA, 1.1) (fixt-us-1.1), code class us11, "
                              "osTvType 1\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(
        result.out.find("[zanth] entrypoint (fixt-us-1.1, code class us11): main sections registered at "
                        "0x80016AC0; running Boot_Entry\n"),
        std::string::npos)
        << result.out;
    // The library's section-address slot was bound before its boot entry ran.
    EXPECT_NE(result.out.find("test game: section 0 at 0x80016AC0\n"), std::string::npos) << result.out;
    // The immediate exit comes after the WAV file was completed: its header counts the game's
    // 1,024 frames at the game's rate.
    const std::string bytes = zanth_test::read_whole(wav);
    ASSERT_EQ(bytes.size(), 44u + 4 * 1024) << result.err;
    std::uint32_t riff_size = 0, rate = 0, data_size = 0;
    std::memcpy(&riff_size, bytes.data() + 4, 4);
    std::memcpy(&rate, bytes.data() + 24, 4);
    std::memcpy(&data_size, bytes.data() + 40, 4);
    EXPECT_EQ(riff_size, bytes.size() - 8);
    EXPECT_EQ(rate, 32000u);
    EXPECT_EQ(data_size, 4u * 1024);
    const std::string line = quit_line(result);
    EXPECT_NE(line.find(" gfx_tasks=3 audio_tasks=1 "), std::string::npos) << result.out;
    EXPECT_NE(line.find(" entry=2"), std::string::npos) << line;
    // The game starts once, after half a second; status lines come once a second with --verbose.
    EXPECT_NE(result.out.find("[zanth] start_game\n"), std::string::npos);
    EXPECT_NE(result.out.find("[zanth] status t="), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("[zanth] perf t="), std::string::npos);
    const double t = std::stod(line.substr(line.find("t=") + 2));
    EXPECT_GE(t, 6.0);
    EXPECT_LT(t, 30.0) << "the run ends at its time limit, not long after";
}

// Without "--version" the first-run step chooses the edition whose stored copy passes its check.
TEST_F(GameRun, TheEnvironmentNamesTheLibraryWhenTheCommandLineDoesNot) {
    // Without --verbose nothing tells when the game has started, so the run is long enough for a
    // renderer set up slowly under the sanitizers on a loaded machine.
    const ProgramRun result = run({"--seconds", "15"}, {{"ZANTH_GAME_LIB", ZANTH_TEST_GAME_LIBRARY}});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The library's game ran: how many of its tasks fit in the run depends on the machine's load, so
    // any number of them will do.
    EXPECT_TRUE(std::regex_search(quit_line(result), std::regex(" gfx_tasks=[1-9][0-9]* "))) << result.out;
    // Without --verbose only the quit line reports.
    EXPECT_EQ(result.out.find("[zanth] status "), std::string::npos) << result.out;
}

// The game starts once the renderer is set up, which under the sanitizers on a loaded machine takes
// seconds: the run is asked to quit once a status line shows that the boot entry has returned.
TEST_F(GameRun, ARunWithoutAnyGraphicsTaskEndsWithStatusOne) {
    const ProgramRun result = zanth_test::run_program_until(
        ZANTH_PROGRAM, words({"--game-lib", ZANTH_TEST_GAME_LIBRARY, "--verbose"}),
        with_defaults({{"ZANTH_TEST_GAME", "idle"}}), unset,
        [](const zanth_test::ProgramProcess& process) { return process.output().find(" entry=2\n") != std::string::npos; });
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // A hidden window keeps the default size as it is.
    EXPECT_NE(result.out.find("[zanth] window 1280x720 (default size, display scaling "), std::string::npos)
        << result.out;
    const std::string line = quit_line(result);
    EXPECT_NE(line.find(" gfx_tasks=0 "), std::string::npos) << result.out;
    EXPECT_NE(line.find(" entry=2"), std::string::npos) << line;
}

TEST_F(GameRun, ATimeLimitBeforeTheGameStartsEndsWithStatusOne) {
    const ProgramRun result = run({"--game-lib", ZANTH_TEST_GAME_LIBRARY, "--seconds", "0.3"});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(quit_line(result).find(" gfx_tasks=0 "), std::string::npos) << result.out;
    EXPECT_NE(quit_line(result).find(" entry=0"), std::string::npos) << result.out;
}

TEST_F(GameRun, ALibraryThatCannotBeUsedEndsStartUpWithStatusFour) {
    const std::string missing = (settings.path() / "missing.so").string();
    ProgramRun result = run({"--game-lib", missing, "--seconds", "1"});
    EXPECT_EQ(result.status, 4);
    EXPECT_NE(
        result.err.find("[zanth] cannot prepare the game for Orlavel fixture (USA, 1.1):\ncannot load " +
                        missing + ": "),
        std::string::npos)
        << result.err;

    result = run({"--game-lib", ZANTH_TEST_GAME_LIBRARY, "--seconds", "1"}, {{"ZANTH_TEST_GAME", "old-abi"}});
    EXPECT_EQ(result.status, 4);
    EXPECT_NE(result.err.find(" was built for another engine (ABI mismatch)"), std::string::npos)
        << result.err;

    std::filesystem::copy_file(std::filesystem::path(ZANTH_FIXTURE_ROMS) / "fixture-us10.z64",
                               settings.path() / "zanth1.fixt.us10.z64");
    result = run({"--game-lib", ZANTH_TEST_GAME_LIBRARY, "--seconds", "1", "--version", "fixt-us-1.0"});
    EXPECT_EQ(result.status, 4);
    EXPECT_NE(result.err.find(" is for code class us11, not us10\n"), std::string::npos) << result.err;
}

// A first start with "--rom" keeps a copy of the ROM, which the game then boots from.
TEST_F(GameRun, TheRomGivenOnTheCommandLineIsKeptAndTheGameRuns) {
    const std::filesystem::path stored = settings.path() / "zanth1.fixt.us11.z64";
    std::filesystem::remove(stored);
    const std::string rom = (std::filesystem::path(ZANTH_FIXTURE_ROMS) / "fixture-us11.z64").string();
    const ProgramRun result =
        run({"--game-lib", ZANTH_TEST_GAME_LIBRARY, "--seconds", "5", "--rom", rom, "--no-ui"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(std::filesystem::exists(stored));
    EXPECT_NE(quit_line(result).find(" gfx_tasks=3 "), std::string::npos) << result.out;
    EXPECT_NE(
        zanth_test::read_whole(settings.path() / "first-run.log").find("ROM offered: " + rom + " -> rom_ok"),
        std::string::npos);
}

TEST_F(GameRun, WithoutAStoredCopyOrAChosenEditionNothingRuns) {
    std::filesystem::remove(settings.path() / "zanth1.fixt.us11.z64");
    const ProgramRun result = run({"--game-lib", ZANTH_TEST_GAME_LIBRARY, "--seconds", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("[zanth] no stored ROM; pass --rom "), std::string::npos) << result.err;
}

} // namespace game_run_test
