// The demo game's matrix pools and its heavy frame run by the real program: once every 8 seconds a frame
// draws 700 objects, each under a matrix of its own. With the enlarged pools (the default) the frame
// fits its pool; with the game's own 500-matrix pools ("--dd-buffers original") it runs out, takes the
// scratch matrix, and the draw-distance governor halves the factor in use.
#include "demo_library.h"
#include "demo_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace demo_draw_distance_test {

namespace fs = std::filesystem;
using demo_test::demo_rom;
using demo_test::DemoRun;
using zanth_test::ProgramRun;

constexpr unsigned heavy_frame_matrices = 3 + 700;

TEST_F(DemoRun, TheEnlargedPoolsHoldTheHeavyFrame) {
    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    const ProgramRun run =
        play(settings, {"--no-ui", "--rom", demo_rom.string()}, 1,
             [](const DemoResults& r) { return checks_done(r) && r.mtx_heaviest >= heavy_frame_matrices; });
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    expect_demo_passed(settings, 1);
    const DemoResults r = results_of(settings);

    EXPECT_EQ(r.mtx_heaviest, heavy_frame_matrices);
    EXPECT_EQ(r.mtx_scratch_returns, 0u);
    for (int pool = 0; pool < 2; ++pool) {
        SCOPED_TRACE(pool);
        EXPECT_EQ(DEMO_POOL_BYTES(r.mtx_pools[pool]), 131072u);
        char line[96];
        std::snprintf(
            line, sizeof line,
            "[zanth] draw distance: matrix pool %d: 2048 matrices (131072 bytes) at 0x%08X; heap free ", pool,
            DEMO_POOL_ADDRESS(r.mtx_pools[pool]));
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    }
    EXPECT_EQ(run.out.find("WARNING"), std::string::npos) << run.out;
}

TEST_F(DemoRun, TheGamesOwnPoolsRunOutAndTheGovernorPanics) {
    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    const ProgramRun run =
        play(settings, {"--no-ui", "--rom", demo_rom.string(), "--dd-buffers", "original", "--verbose"}, 1,
             [](const DemoResults& r) {
                 return checks_done(r) && r.mtx_heaviest >= heavy_frame_matrices && r.mtx_scratch_returns > 0;
             });
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    expect_demo_passed(settings, 1);
    const DemoResults r = results_of(settings);

    EXPECT_EQ(r.mtx_scratch_returns % (heavy_frame_matrices - 500), 0u) << "each heavy frame is 203 short";
    for (int pool = 0; pool < 2; ++pool) EXPECT_EQ(DEMO_POOL_BYTES(r.mtx_pools[pool]), 32000u) << pool;
    EXPECT_EQ(run.out.find("matrix pool 0:"), std::string::npos) << run.out;
    // The task that reached the scratch matrix halves the factor the far plane achieved.
    const std::size_t panic = run.out.find("[zanth] draw distance: governor 64.00 -> ");
    ASSERT_NE(panic, std::string::npos) << run.out;
    const std::string line = run.out.substr(panic, run.out.find('\n', panic) - panic);
    EXPECT_NE(line.find(" mtx 500/500 (capped) "), std::string::npos) << line;
}

} // namespace demo_draw_distance_test
