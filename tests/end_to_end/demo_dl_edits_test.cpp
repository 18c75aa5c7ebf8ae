// The demo game's display-list edit patterns run by the real program: the words the game copies from
// its last frame's list into its results note after the task's done message. With every edit switched
// off (--no-edge-fix, --border original, --fog original) they are the game's own, the words its list
// builder, built for the host, writes at those places; with the edits on they are the host's.
#include "demo_library.h"
#include "demo_run.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace demo_dl_edits_test {

namespace fs = std::filesystem;
using demo_test::demo_rom;
using demo_test::DemoRun;
using zanth_test::ProgramRun;

TEST_F(DemoRun, WithTheEditsOffTheResultsHoldTheGamesOwnPatternWords) {
    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    const ProgramRun run =
        play(settings,
             {"--no-ui", "--rom", demo_rom.string(), "--no-edge-fix", "--border", "original", "--fog", "original"},
             1, [](const DemoResults& r) { return checks_done(r) && r.edit_scissor != 0; });
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    expect_demo_passed(settings, 1);
    const DemoResults r = results_of(settings);

    std::array<Gfx, DEMO_FRAME_LIST_MAX> list{};
    const DemoFrameArgs args{0x1'0000, 0x10'0000, 0x2'0000, 0x2'0040, 16, 0, 0x14'0000, r.two_player};
    demo_frame_list(list.data(), &args);
    EXPECT_EQ(r.edit_scissor, list[DEMO_AT_SCISSOR].w1);
    EXPECT_EQ(r.edit_scissor, 0x4F'C3BCu) << "one pixel short of 320 x 240";
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(r.edit_clear[2 * i], list[DEMO_AT_CLEAR + i].w0) << i;
        EXPECT_EQ(r.edit_clear[2 * i + 1], list[DEMO_AT_CLEAR + i].w1) << i;
    }
    EXPECT_EQ(r.edit_band, list[DEMO_AT_BAND].w0);
    EXPECT_EQ(r.edit_inset_scissor[0], list[DEMO_AT_INSET_SCISSOR].w0);
    EXPECT_EQ(r.edit_inset_scissor[1], list[DEMO_AT_INSET_SCISSOR].w1);
    EXPECT_EQ(r.edit_inset_fill[0], list[DEMO_AT_INSET_FILL].w0);
    EXPECT_EQ(r.edit_inset_fill[1], list[DEMO_AT_INSET_FILL].w1);
    EXPECT_EQ(r.edit_fog, DEMO_FOG_VALUE);
    EXPECT_EQ(r.edit_halves[0], list[DEMO_AT_HALF_LEFT].w0);
    EXPECT_EQ(r.edit_halves[1], list[DEMO_AT_HALF_LEFT].w1);
    EXPECT_EQ(r.edit_halves[2], list[DEMO_AT_HALF_RIGHT].w0);
    EXPECT_EQ(r.edit_halves[3], list[DEMO_AT_HALF_RIGHT].w1);
}

TEST_F(DemoRun, WithTheEditsOnTheResultsHoldTheHostsWords) {
    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    const ProgramRun run = play(settings, {"--no-ui", "--rom", demo_rom.string(), "--border", "fill", "--fog", "off"},
                                1, [](const DemoResults& r) { return checks_done(r) && r.edit_scissor != 0; });
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    expect_demo_passed(settings, 1);
    const DemoResults r = results_of(settings);

    EXPECT_EQ(r.edit_scissor, 0x50'03C0u) << "widened to 320 x 240";
    const std::array<std::uint32_t, 6> black_clear = {0xF700'0000u, 0x0001'0001u, 0xF64F'C3BCu,
                                                      0u,           0xE300'0A01u, 0x0010'0000u};
    for (unsigned i = 0; i < black_clear.size(); ++i) EXPECT_EQ(r.edit_clear[i], black_clear[i]) << i;
    if (r.two_player == 0) {
        EXPECT_EQ(r.edit_inset_scissor[0], 0xED00'0000u) << "the inset scissor becomes the full frame";
        EXPECT_EQ(r.edit_inset_scissor[1], 0x50'03C0u);
    }
    EXPECT_EQ(r.edit_fog, 0u);
    EXPECT_EQ(r.ext_support, 1u) << "the renderer ran the marked no-op's support check";
}

} // namespace demo_dl_edits_test
