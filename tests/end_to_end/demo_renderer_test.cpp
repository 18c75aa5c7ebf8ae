// The demo's frames through the renderer: the game runs with the renderer set up on the machine's
// Vulkan device, its checks pass over its frames, the quit line counts its graphics tasks and screen
// updates, and every graphics task (and dummy frame before the game draws) ended in a workload handed to
// the renderer's workload thread.
// What the window shows comes with the present thread and the frame rendering.
#include "demo_library.h"
#include "demo_run.h"
#include "printed_numbers.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace demo_renderer_test {

namespace fs = std::filesystem;
using demo_test::demo_rom;
using demo_test::DemoRun;
using demo_test::number_after;
using zanth_test::ProgramRun;

TEST_F(DemoRun, TheGamesFramesGoThroughTheRenderer) {
    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));

    // Until the game's checks are done rather than for a fixed time: the renderer's setup alone takes
    // seconds on a CPU device under the sanitizers.
    const ProgramRun result = play(settings, {"--no-ui", "--verbose", "--aspect", "original", "--msaa", "0"}, 1);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    expect_demo_passed(settings, 1);

    EXPECT_NE(result.out.find("[zanth] Lumara setup result=0 chosen API=Vulkan\n"), std::string::npos)
        << result.out;
    EXPECT_TRUE(std::regex_search(result.out, std::regex("\nDevice Name: [^\n]+\n"))) << result.out;

    const std::string quit = quit_line(result);
    EXPECT_GT(number_after(quit, " gfx_tasks="), 0u) << quit;
    EXPECT_GT(number_after(quit, " presented="), 0u) << quit;

    // With --verbose the renderer reports at the first screen update and at every sixtieth after it.
    std::smatch renderer;
    const std::regex renderer_line(
        "\\[zanth\\] renderer: gfx_tasks=([0-9]+) dummy=([0-9]+) workloads=([0-9]+)\n");
    unsigned lines = 0;
    for (auto from = result.out.cbegin(); std::regex_search(from, result.out.cend(), renderer, renderer_line);
         from = renderer.suffix().first) {
        ++lines;
        EXPECT_EQ(std::stoull(renderer[1]) + std::stoull(renderer[2]), std::stoull(renderer[3]))
            << "each graphics task and dummy frame ends in a full sync that hands one workload over";
    }
    EXPECT_GT(lines, 0u) << result.out;
}

} // namespace demo_renderer_test
