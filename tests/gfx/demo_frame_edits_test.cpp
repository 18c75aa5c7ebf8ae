// The display-list edits over the demo game's own frame, built by the game's list builder compiled for
// the host: their shared walk follows the frame's segment, its call into the sub-list and its branch to
// the tail, and a frame that holds none of the patterns they act on leaves every edit, in the order
// the renderer context runs them, without a changed word or a counted edit.
#include "gfx/border_fill.h"
#include "gfx/dl_walk.h"
#include "gfx/edge_fix.h"
#include "gfx/fog_edit.h"
#include "host/launch_options.h"
#include "tests/demo/demo_lists.h"
#include "tests/gfx/kit/hook_kit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DemoFrameEdits, TheWalkReachesTheTailAndAFrameWithoutPatternsStaysAsTheGameWroteIt) {
    hook_kit::GuestMemory memory;
    demo_lists::FrameLayout at;
    at.f3dex_part = 0;
    const std::uint32_t count = demo_lists::put_frame(memory.rdram(), at);

    zanth::dledit::DlWalk walk(memory.rdram(), at.list);
    std::uint32_t commands = 0;
    zanth::dledit::DlCommand last;
    for (zanth::dledit::DlCommand c; walk.next(c); ++commands) last = c;
    // The frame list with its call and its branch, the sub-list's seven commands and the tail's two.
    EXPECT_EQ(commands, count + 7 + 2);
    EXPECT_EQ(last.address, at.scene + offsetof(DemoScene, tail) + 8);
    EXPECT_EQ(last.opcode(), 0xDF);

    const std::vector<std::uint8_t> before(memory.rdram(), memory.rdram() + hook_kit::GuestMemory::size);
    zanth::mutable_launch_options().edge_fix = true;
    zanth::dledit::set_border_fill(true);
    const std::string crop = zanth::dledit::crop_stats();
    const std::uint64_t widened = zanth::dledit::edge_fix_count.load();
    const std::uint64_t cleared = zanth::dledit::ring_clear_count.load();
    for (const char* fog : {"soft", "off"}) {
        SCOPED_TRACE(fog);
        zanth::dledit::set_fog_mode(fog, 0.7f);
        zanth::dledit::apply_edge_fix(memory.rdram(), 0x8000'0000u | at.list);
        zanth::dledit::apply_border_fill(memory.rdram(), 0x8000'0000u | at.list);
        zanth::dledit::apply_fog(memory.rdram(), 0x8000'0000u | at.list);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), memory.rdram()));
    }
    EXPECT_EQ(zanth::dledit::crop_stats(), crop);
    EXPECT_EQ(zanth::dledit::edge_fix_count.load(), widened);
    EXPECT_EQ(zanth::dledit::ring_clear_count.load(), cleared);
    zanth::dledit::set_fog_mode("original", 0.7f);
}

} // namespace
