// The whole runtime in a child process (fixtures/runtime_harness.cpp): start, game start, the video,
// signal-processor and graphics threads and the renderer's start-up failures.
#include "platform/process.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace runtime_harness_test {

struct HarnessRun {
    int status;
    std::string output;
};

HarnessRun run_harness(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{ZANTH_RUNTIME_HARNESS};
    command.insert(command.end(), arguments.begin(), arguments.end());
    HarnessRun run;
    run.status = zanth::platform::run_process_captured(command, run.output);
    return run;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void expect_clean_under_thread_sanitizer(const std::string& output) {
    EXPECT_FALSE(has(output, "ThreadSanitizer")) << output;
}

TEST(RuntimeHarness, BootsTheGameAndRunsItsVideoTaskAndTimerCalls) {
    ScratchFolder folder;
    const HarnessRun run = run_harness({"boot", folder.path().string()});
    const std::string& out = run.output;
    ASSERT_EQ(run.status, 0) << out;
    expect_clean_under_thread_sanitizer(out);

    EXPECT_TRUE(has(out, "Initializing vexil heap at offset 0x01000000 with size 0x1F000000\n")) << out;
    EXPECT_TRUE(has(out, "boot words: 0x00000001 0xB0000000 0x00000000 0x00800000\n")) << out;
    // The boot copy starts at ROM offset 0x1000; the harness's ROM byte i is i * 7 + 1.
    EXPECT_TRUE(has(out, "boot copy: 01 08 0F 16\n")) << out;
    EXPECT_TRUE(has(out, "audio task: message 200, microcode saw type 2 and data 0xA0D10DA7\n")) << out;
    // Phase 0, the renderer's own message, SP done, DP done, phases 1 and 2.
    EXPECT_TRUE(has(out, "task messages: 100 150 200 300 101 102\n")) << out;
    EXPECT_TRUE(has(out, "timer message: 77\n")) << out;
    EXPECT_TRUE(has(out, "waited for a retrace: yes\n")) << out;
    EXPECT_TRUE(has(out, "current frame buffer: 0x80400000\n")) << out;
    EXPECT_TRUE(has(out, "thread-create callbacks: 2\nruntime ended; entry called\n")) << out;

    EXPECT_FALSE(has(out, "harness: the game did not report")) << out;
    std::smatch pacing;
    ASSERT_TRUE(std::regex_search(
        out, pacing, std::regex("30 retrace messages took ([0-9.]+) s at count 1, ([0-9.]+) s at count 2")))
        << out;
    // Each retrace comes at or after its 1/60 s boundary (whole microseconds) and the next one is due at
    // the first boundary after it. The first two messages may come from retraces that were due before
    // the event was set, when the video thread is held up between a retrace and its message: 30
    // messages span at least 27 retrace periods, or 56 at one message every second retrace. A busy
    // machine loses retraces, which only makes them take longer; so 29 and 58 on an idle one.
    EXPECT_GE(std::stod(pacing[1]), 27.0 / 60.0 - 0.001) << out;
    EXPECT_GE(std::stod(pacing[2]), 56.0 / 60.0 - 0.001) << out;

    // Before the game started the retraces showed dummy frames, alternating between two buffers.
    EXPECT_TRUE(has(out, "dummy frames: 0x80700000 0x80725800 0x80700000 0x80725800 0x80700000 0x80725800"))
        << out;
    // The last screen update showed the game's frame buffer at the mode's origin offset.
    EXPECT_TRUE(has(out, "renderer: 1 graphics task(s), last data 0x80360000;")) << out;
    EXPECT_TRUE(has(out, "last origin 0x00400280\n")) << out;
}

TEST(RuntimeHarness, TheGameOptionStartsTheGameAtOnce) {
    ScratchFolder folder;
    const HarnessRun run = run_harness({"game-option", folder.path().string()});
    ASSERT_EQ(run.status, 0) << run.output;
    expect_clean_under_thread_sanitizer(run.output);
    EXPECT_TRUE(has(run.output, "boot words: 0x00000001 0xB0000000 0x00000000 0x00800000\n")) << run.output;
    // The game is chosen before the main loop's first tick, so it never waits for the loop's start of the
    // game (half a second in, in the program); in this mode the harness's loop chooses none itself.
    EXPECT_TRUE(has(run.output, "game chosen before the main loop's first tick: yes\n")) << run.output;
    EXPECT_TRUE(has(run.output, "runtime ended; entry called\n")) << run.output;
}

TEST(RuntimeHarness, AnAudioTaskWithoutMicrocodeEndsTheProcessWithStatus1) {
    ScratchFolder folder;
    const HarnessRun run = run_harness({"bad-audio", folder.path().string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(has(run.output, "No registered RSP ucode for 2 (returned `nullptr`)\n"
                                "Failed to execute task type: 2\n"
                                "Exiting with exit status '1'. Function task_thread_func"))
        << run.output;
}

TEST(RuntimeHarness, AMissingStoredRomStartsNoGame) {
    ScratchFolder folder;
    const HarnessRun run = run_harness({"no-rom", folder.path().string()});
    ASSERT_EQ(run.status, 0) << run.output;
    expect_clean_under_thread_sanitizer(run.output);
    EXPECT_TRUE(has(run.output, "message box: Error opening stored ROM! Please restart this program.\n"))
        << run.output;
    EXPECT_FALSE(has(run.output, "Initializing vexil heap")) << run.output;
    EXPECT_TRUE(has(run.output, "runtime ended; entry not called\n")) << run.output;
    EXPECT_TRUE(std::filesystem::is_directory(folder / "mods"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "mod_config"));
}

TEST(RuntimeHarness, EachRendererSetupFailureShowsItsTextAndEndsWithStatus1) {
    const std::string hint = "\nPlease make sure your GPU drivers and your OS are up to date.";
    struct Case {
        const char* result;
        const char* api;
        std::string text;
    };
    const Case cases[] = {
        {"1", "2", "Failed to load dynamic libraries. Make sure the DLLs are next to the vexil executable."},
        {"2", "1", "D3D12 is not supported on this platform. Please select a different graphics API."},
        {"3", "7", "Unable to initialize [Unknown graphics API]." + hint},
        {"4", "2", "Unable to find compatible graphics device." + hint},
        {"9", "2", ""},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const HarnessRun run = run_harness({"setup", folder.path().string(), c.result, c.api});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(
            has(run.output, "message box: An error has been encountered on startup: " + c.text + "\n"))
            << run.output;
        EXPECT_TRUE(has(run.output, "Failed to initialize the renderer\nExiting with exit status '1'."))
            << run.output;
        EXPECT_FALSE(has(run.output, "entry called")) << run.output;
    }
}

} // namespace runtime_harness_test
