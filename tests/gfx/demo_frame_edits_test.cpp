// The display-list edits over the demo game's own frame, built by the game's list builder compiled for
// the host and edited in the order the renderer context runs the edits: the walk they share follows the
// frame's segment, its call into the sub-list and its branch to the tail; each pattern the game put in
// its list for them (at the places it copies into its results) ends with the words the edits write, in
// a plain frame and in a two-player frame, and keeps the game's words where an edit is off.
#include "gfx/border_fill.h"
#include "gfx/dl_walk.h"
#include "gfx/edge_fix.h"
#include "gfx/fog_edit.h"
#include "host/launch_options.h"
#include "tests/demo/demo_lists.h"
#include "tests/gfx/display_list_edit_defaults.h"
#include "tests/gfx/kit/hook_kit.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace demo_frame_edits_test {

using Words = std::pair<std::uint32_t, std::uint32_t>;

class DemoFrameEdits : public testing::Test {
protected:
    void SetUp() override { zanth_test::restore_display_list_edit_defaults(); }
    void TearDown() override { zanth_test::restore_display_list_edit_defaults(); }

    std::uint32_t put(std::uint32_t two_player) {
        at_.f3dex_part = 0;
        at_.two_player = two_player;
        return demo_lists::put_frame(memory_.rdram(), at_);
    }

    void edit(bool edge_fix, bool border, const char* fog) {
        zanth::mutable_launch_options().edge_fix = edge_fix;
        zanth::dledit::set_border_fill(border);
        zanth::dledit::set_fog_mode(fog, 0.7f);
        zanth::dledit::apply_edge_fix(memory_.rdram(), 0x8000'0000u | at_.list);
        zanth::dledit::apply_border_fill(memory_.rdram(), 0x8000'0000u | at_.list);
        zanth::dledit::apply_fog(memory_.rdram(), 0x8000'0000u | at_.list);
        zanth::mutable_launch_options().edge_fix = true;
    }

    // The frame list's command at `index`.
    Words command(std::uint32_t index) const {
        const std::uint32_t address = demo_lists::kseg0 | (at_.list + 8 * index);
        return {memory_.word(address), memory_.word(address + 4)};
    }

    hook_kit::GuestMemory memory_;
    demo_lists::FrameLayout at_;
};

TEST_F(DemoFrameEdits, TheWalkReachesTheTailThroughTheCallAndTheBranch) {
    const std::uint32_t count = put(0);
    zanth::dledit::DlWalk walk(memory_.rdram(), at_.list);
    std::uint32_t commands = 0;
    zanth::dledit::DlCommand last;
    for (zanth::dledit::DlCommand c; walk.next(c); ++commands) last = c;
    // The frame list with its calls and its branch, the sub-list's and the cursor's seven commands each
    // and the tail's two.
    EXPECT_EQ(commands, count + 7 + 7 + 2);
    EXPECT_EQ(last.address, at_.scene + offsetof(DemoScene, tail) + 8);
    EXPECT_EQ(last.opcode(), 0xDF);
}

TEST_F(DemoFrameEdits, EveryPatternOfAPlainFrameEndsWithTheEditsWords) {
    put(0);
    edit(true, true, "off");
    EXPECT_EQ(command(DEMO_AT_SCISSOR), Words(0xED00'0000, 0x0050'03C0));
    EXPECT_EQ(command(DEMO_AT_CLEAR), Words(0xF700'0000, 0x0001'0001));
    EXPECT_EQ(command(DEMO_AT_CLEAR + 1), Words(0xF64F'C3BC, 0));
    EXPECT_EQ(command(DEMO_AT_CLEAR + 2), Words(0xE300'0A01, 0x0010'0000));
    EXPECT_EQ(command(DEMO_AT_BAND), Words(0xE700'0000, 0));
    EXPECT_EQ(command(DEMO_AT_BAND + 1), Words(0xE700'0000, 0));
    EXPECT_EQ(command(DEMO_AT_INSET_SCISSOR), Words(0xED00'0000, 0x0050'03C0));
    EXPECT_EQ(command(DEMO_AT_INSET_FILL), Words(0xF64F'C3BC, 0));
    EXPECT_EQ(command(DEMO_AT_FOG), Words(0xDB08'0000, 0));
    // Under the full viewport the split-screen part's inset scissors take the whole frame too.
    EXPECT_EQ(command(DEMO_AT_HALF_LEFT), Words(0xED00'0000, 0x0050'03C0));
    EXPECT_EQ(command(DEMO_AT_HALF_RIGHT), Words(0xED00'0000, 0x0050'03C0));

    // The game's fog value comes back in original mode.
    edit(true, true, "original");
    EXPECT_EQ(command(DEMO_AT_FOG), Words(0xDB08'0000, DEMO_FOG_VALUE));
}

TEST_F(DemoFrameEdits, ATwoPlayerFrameGetsAnExactLeftHalfAndTheWholeFrameForWhatFollowsTheRight) {
    put(1);
    edit(true, true, "original");
    EXPECT_EQ(command(DEMO_AT_INSET_SCISSOR), Words(0xED00'0000, 0x0050'03C0)) << "drawn under no half";
    EXPECT_EQ(command(DEMO_AT_HALF_LEFT), Words(0xED00'0000, 0x0028'03C0));
    EXPECT_EQ(command(DEMO_AT_HALF_RIGHT), Words(0xED00'0000, 0x0050'03C0))
        << "the cursor, the overlay and the square follow under the full viewport while it holds";
}

TEST_F(DemoFrameEdits, WithTheEditsOffTheGamesWordsStay) {
    const std::uint32_t count = put(1);
    std::array<Words, DEMO_FRAME_LIST_MAX> game{};
    for (std::uint32_t i = 0; i < count; ++i) game[i] = command(i);
    edit(false, false, "original");
    for (std::uint32_t i = 0; i < count; ++i) EXPECT_EQ(command(i), game[i]) << "command " << i;
    // The game's own words at the places the results copy.
    EXPECT_EQ(game[DEMO_AT_SCISSOR], Words(0xED00'0000, 0x004F'C3BC));
    EXPECT_EQ(game[DEMO_AT_CLEAR], Words(0xE700'0000, 0));
    EXPECT_EQ(game[DEMO_AT_CLEAR + 1], Words(0xE300'0A01, 0x0010'0000));
    EXPECT_EQ(game[DEMO_AT_CLEAR + 2], Words(0xE700'0000, 0));
    EXPECT_EQ(game[DEMO_AT_BAND], Words(0xF64F'C01C, 0));
    EXPECT_EQ(game[DEMO_AT_INSET_SCISSOR], Words(0xED02'0020, 0x004E'03A0));
    EXPECT_EQ(game[DEMO_AT_INSET_FILL], Words(0xF64D'C39C, 0x0002'0020));
    EXPECT_EQ(game[DEMO_AT_FOG], Words(0xDB08'0000, DEMO_FOG_VALUE));
    EXPECT_EQ(game[DEMO_AT_HALF_LEFT], Words(0xED02'0020, 0x004E'03A0));
    EXPECT_EQ(game[DEMO_AT_HALF_RIGHT], Words(0xED02'0020, 0x004E'03A0));
}

} // namespace demo_frame_edits_test
