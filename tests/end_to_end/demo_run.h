// The demo game run by the real program from a demo ROM under Xvfb, as the end-to-end tests drive it:
// `DemoRun::play` runs the game until its results note (kept in the Controller Pak) shows what a test
// needs, however long the machine takes, and `DemoRun::expect_demo_passed` checks the note.
#pragma once

#include "demo_results_note.h"
#include "tests/demo/demo_lists.h"
#include "tests/host/program_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace demo_test {

namespace fs = std::filesystem;
using demo_test::read_results_note;
using zanth_test::ProgramRun;
using zanth_test::TempFolder;

inline const fs::path demo_rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.1.z64";

class DemoRun : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (tools/test.sh runs the tests under Xvfb)";
        if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
    }

    // `settings` is the settings folder. An empty ZANTH_UI leaves the choice of the first-run window
    // to the options: a window unless "--no-ui" or "--build-game" says otherwise.
    static ProgramRun run(const fs::path& settings, std::vector<std::string> words,
                          std::map<std::string, std::string> environment = {},
                          const fs::path& program = ZANTH_PROGRAM) {
        prepare(settings, words, environment);
        return checked(zanth_test::run_program_at(program, words, environment, {"ZANTH_GAME_LIB"}));
    }

    // Runs the program until it ends by itself. The time limit is only a hang guard: a run still going
    // then is asked to quit, and its `outlasted_limit` says so.
    static ProgramRun run_to_its_end(const fs::path& settings, std::vector<std::string> words,
                                     std::map<std::string, std::string> environment = {},
                                     const fs::path& program = ZANTH_PROGRAM) {
        prepare(settings, words, environment);
        return checked(zanth_test::run_program_to_its_end(program, words, environment, {"ZANTH_GAME_LIB"}));
    }

    // Every check of the game has run and the loop has passed the frames the retrace check needs.
    static bool checks_done(const DemoResults& results) {
        for (unsigned check : results.checks)
            if (check == DEMO_CHECK_NOT_RUN) return false;
        return results.frames >= 3;
    }

    // Runs the game until its results note holds what `done` asks of this run (the note's boot counter
    // is `boots`, so a note left by an earlier run does not count), then quits it as a player would.
    // How long a machine takes to get there does not matter.
    static ProgramRun play(const fs::path& settings, std::vector<std::string> words, unsigned boots,
                           const std::function<bool(const DemoResults&)>& done = checks_done,
                           std::map<std::string, std::string> environment = {},
                           const fs::path& program = ZANTH_PROGRAM) {
        prepare(settings, words, environment);
        const fs::path pak = settings / "saves" / "zanth1_pak1.mpk";
        auto reached = [&] {
            const std::optional<DemoResults> results = read_results_note(pak);
            return results && results->pak_boots == boots && done(*results);
        };
        return checked(
            zanth_test::run_program_until(program, words, environment, {"ZANTH_GAME_LIB"}, reached));
    }

    static void prepare(const fs::path& settings, std::vector<std::string>& words,
                        std::map<std::string, std::string>& environment) {
        words.insert(words.begin(), {"--config", settings.string()});
        environment.emplace("SDL_AUDIODRIVER", "dummy");
        environment.emplace("ZANTH_UI", "");
    }

    // In the sanitizer builds the program is instrumented too; these reports do not stop it.
    static ProgramRun checked(ProgramRun result) {
        for (const char* report : {"WARNING: ThreadSanitizer", "runtime error:"})
            EXPECT_EQ(result.err.find(report), std::string::npos) << result.err;
        return result;
    }

    static std::string quit_line(const ProgramRun& run) {
        const std::size_t at = run.out.find("[zanth] quit t=");
        if (at == std::string::npos) return {};
        return run.out.substr(at, run.out.find('\n', at) - at);
    }

    // Every check of the game passed, and every frame of its loop read the controllers, ran one
    // graphics task and waited for one retrace message; an audio task runs in a frame unless the audio
    // queue is full. How many frames a run gets depends on the machine; that each one did all of
    // its work does not.
    static void expect_demo_passed(const fs::path& settings, unsigned boots) {
        const std::optional<DemoResults> results = read_results_note(settings / "saves" / "zanth1_pak1.mpk");
        ASSERT_TRUE(results.has_value()) << "the game wrote no results note";
        const char* names[DEMO_CHECK_COUNT] = {"arith64", "threads", "mesgq", "timer", "retrace",
                                               "pi_dma",  "cont",    "pak",   "audio", "gfx"};
        for (int c = 0; c < DEMO_CHECK_COUNT; ++c)
            EXPECT_EQ(results->checks[c], DEMO_CHECK_PASS) << "check " << names[c];
        EXPECT_GE(results->frames, 3u) << "the retrace check needs three frames";
        EXPECT_EQ(results->retraces, results->frames);
        EXPECT_EQ(results->gfx_tasks, results->frames);
        EXPECT_EQ(results->gfx_commands, frame_list_length())
            << "the game's frame list is the host-built one's length";
        EXPECT_LE(results->audio_tasks, results->frames);
        EXPECT_EQ(results->cont_reads, results->frames);
        EXPECT_EQ(results->pak_boots, boots) << "the boot counter note lives on in the pak file";
    }

    // The length of the frame list that the game's builder, built for the host, makes.
    static unsigned frame_list_length() {
        Gfx list[DEMO_FRAME_LIST_MAX]{};
        const DemoFrameArgs args{0x1'0000, 0x10'0000, 0x2'0000, 0x2'0040, 16, 0};
        return demo_frame_list(list, &args);
    }

    // A copy of the program with its own resources folder, so that changing a recipe touches no
    // other test; the folder it lies in.
    fs::path program_copy() const {
        const fs::path bin = temp_.path() / "bin";
        fs::create_directories(bin);
        fs::copy_file(ZANTH_PROGRAM, bin / "zanth");
        fs::copy(fs::path(ZANTH_PROGRAM).parent_path() / "resources", bin / "resources",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return bin;
    }

    static DemoResults results_of(const fs::path& settings) {
        return read_results_note(settings / "saves" / "zanth1_pak1.mpk").value_or(DemoResults{});
    }

    TempFolder temp_;
};

} // namespace demo_test
