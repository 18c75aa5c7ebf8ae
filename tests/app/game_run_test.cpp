// End-to-end runs of the program with a small game library: the window, the runtime, the game's
// start half a second in and the end of the run with its status line and status.
#include "runtime/controller_pak_image.h"
#include "tests/host/program_runner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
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

    // Runs the game until the test library says that its tasks have ended and its sound is queued, and
    // until the output holds each of `also`, then closes it as a player would.
    ProgramRun play(std::vector<std::string> args, std::map<std::string, std::string> environment = {},
                    std::vector<std::string> also = {}) {
        also.push_back(game_done);
        return zanth_test::run_program_until(
            ZANTH_PROGRAM, words(args), with_defaults(std::move(environment)), unset,
            [&also](const zanth_test::ProgramProcess& process) {
                const std::string out = process.output();
                for (const std::string& text : also)
                    if (out.find(text) == std::string::npos) return false;
                return true;
            });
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

    static constexpr const char* game_done = "test game: tasks ended, sound queued\n";

    TempFolder settings;
    const std::vector<std::string> unset{"ZANTH_GAME_LIB", "ZANTH_TEST_GAME"};
};

// The game is played until the test library says that its tasks have ended and its sound is queued,
// however long the renderer's set-up takes on a busy machine, and then closed as a player would.
TEST_F(GameRun, TheGameDrawsPlaysItsSoundAndTheVerboseRunReportsWhatItDid) {
    const std::filesystem::path wav = settings.path() / "run.wav";
    const ProgramRun result = play({"--game-lib", ZANTH_TEST_GAME_LIBRARY, "--verbose", "--wav", wav.string(),
                                    "--version", "fixt-us-1.1", "--window", "640x480"},
                                   {}, {"[zanth] status t=", "[zanth] perf t="});
    EXPECT_FALSE(result.outlasted_limit) << "the game never said that its tasks ended\n" << result.out;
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
    EXPECT_EQ(result.out.find("[zanth] start_game\n"), result.out.rfind("[zanth] start_game\n"));
    EXPECT_NE(result.out.find("[zanth] status t="), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("[zanth] perf t="), std::string::npos);
}

// The run ends by itself at its time limit, never before it. The status says whether the game drew by
// then, which depends on how quickly the machine set the renderer up: the status and the quit line's
// count agree either way.
TEST_F(GameRun, TheTimeLimitEndsTheRunWithAStatusThatSaysWhetherTheGameDrew) {
    const ProgramRun result = zanth_test::run_program_to_its_end(
        ZANTH_PROGRAM, words({"--game-lib", ZANTH_TEST_GAME_LIBRARY, "--seconds", "2"}), with_defaults({}),
        unset);
    EXPECT_FALSE(result.outlasted_limit) << "the run did not end at its time limit\n" << result.out;
    const std::string line = quit_line(result);
    ASSERT_NE(line, "") << result.out << result.err;
    EXPECT_GE(std::stod(line.substr(line.find("t=") + 2)), 2.0) << line;
    const std::size_t count = line.find(" gfx_tasks=");
    ASSERT_NE(count, std::string::npos) << line;
    const bool drew = std::stoull(line.substr(count + 11)) > 0;
    EXPECT_EQ(result.status, drew ? 0 : 1) << line;
}

// Without "--version" the first-run step chooses the edition whose stored copy passes its check.
TEST_F(GameRun, TheEnvironmentNamesTheLibraryWhenTheCommandLineDoesNot) {
    const ProgramRun result = play({}, {{"ZANTH_GAME_LIB", ZANTH_TEST_GAME_LIBRARY}});
    EXPECT_FALSE(result.outlasted_limit) << "the game never said that its tasks ended\n" << result.out;
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(quit_line(result).find(" gfx_tasks=3 "), std::string::npos) << result.out;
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

// A formatted image whose note 0 holds one page of zeros.
void write_pak_with_one_note(const std::filesystem::path& path) {
    zanth::pak::Image image{};
    zanth::pak::format(image);
    zanth::pak::set_page_entry(image, zanth::pak::first_data_page, zanth::pak::page_last);
    zanth::pak::seal_page_table(image);
    zanth::pak::NoteFields note;
    note.game_code = 0x54455354;
    note.company_code = 0x3031;
    note.first_page = zanth::pak::first_data_page;
    note.status = 2;
    zanth::pak::write_note(image, 0, note);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
}

// The run is closed while the game's last Controller Pak write is held open: the end lets the write
// finish, so the image holds the note's new bytes and no temporary file is left.
TEST_F(GameRun, TheEndOfARunLetsAPakWriteUnderWayFinish) {
    const std::filesystem::path image = settings.path() / "saves" / "zanth1_pak1.mpk";
    write_pak_with_one_note(image);
    const ProgramRun result = play({"--game-lib", ZANTH_TEST_GAME_LIBRARY},
                                   {{"ZANTH_TEST_GAME", "pak"}, {"ZANTH_TEST_PAK_HOLD_MS", "2000"}},
                                   {"[zanth] pak: holding the write of "});
    EXPECT_FALSE(result.outlasted_limit) << "the game's Pak write never began\n" << result.out;
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[zanth] pak 1: wrote 32 bytes at 0 of note 0\n"), std::string::npos)
        << result.out;
    const std::string bytes = zanth_test::read_whole(image);
    ASSERT_EQ(bytes.size(), zanth::pak::image_size);
    const std::size_t note_start = zanth::pak::first_data_page * zanth::pak::page_size;
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_EQ(static_cast<int>(bytes[note_start + i]), static_cast<int>(i / 4 + 1)) << "byte " << i;
    EXPECT_FALSE(std::filesystem::exists(image.string() + ".tmp"));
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
    const ProgramRun result = play({"--game-lib", ZANTH_TEST_GAME_LIBRARY, "--rom", rom, "--no-ui"});
    EXPECT_FALSE(result.outlasted_limit) << "the game never said that its tasks ended\n" << result.out;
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
