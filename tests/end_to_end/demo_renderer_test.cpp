// The demo's frames through the renderer: the game runs its time out with the renderer set up on the
// machine's Vulkan device, its checks pass, the status lines count its graphics tasks, screen updates
// and frames, and every graphics task ended in a workload handed to the renderer's workload thread.
// What the window shows comes with the present thread and the frame rendering.
#include "demo_run.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using demo_test::demo_rom;
using demo_test::DemoRun;
using zanth_test::ProgramRun;

unsigned long long number_after(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + key.size()));
}

TEST_F(DemoRun, TheGamesFramesGoThroughTheRenderer) {
    const fs::path settings = temp_.path() / "settings";
    const ProgramRun built = run(settings, {"--build-game", "--no-ui", "--rom", demo_rom.string()});
    ASSERT_EQ(built.status, 0) << built.out << built.err;

    const ProgramRun result = run(settings, {"--no-ui", "--verbose", "--seconds", "5", "--aspect", "original",
                                             "--msaa", "0"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    expect_demo_passed(settings, 1);

    EXPECT_NE(result.out.find("[zanth] Lumara setup result=0 chosen API=Vulkan\n"), std::string::npos)
        << result.out;
    EXPECT_TRUE(std::regex_search(result.out, std::regex("\nDevice Name: [^\n]+\n"))) << result.out;

    const std::string quit = quit_line(result);
    EXPECT_GT(number_after(quit, " gfx_tasks="), 0u) << quit;
    EXPECT_GT(number_after(quit, " presented="), 0u) << quit;
    std::smatch perf;
    std::string::const_iterator from = result.out.cbegin();
    bool frames_counted = false;
    const std::regex perf_line("\\[zanth\\] perf [^\n]* fps=([0-9.]+) ");
    while (std::regex_search(from, result.out.cend(), perf, perf_line)) {
        frames_counted = frames_counted || std::stod(perf[1]) > 0.0;
        from = perf.suffix().first;
    }
    EXPECT_TRUE(frames_counted) << "a perf line counts the game's frames";

    // With --verbose the renderer's lines come once a second.
    std::smatch renderer;
    const std::regex renderer_line("\\[zanth\\] renderer: gfx_tasks=([0-9]+) workloads=([0-9]+)\n");
    unsigned lines = 0;
    for (from = result.out.cbegin(); std::regex_search(from, result.out.cend(), renderer, renderer_line);
         from = renderer.suffix().first) {
        ++lines;
        EXPECT_EQ(renderer[1], renderer[2]) << "each graphics task ends in a full sync that hands one workload over";
    }
    EXPECT_GT(lines, 0u) << result.out;
}

} // namespace
