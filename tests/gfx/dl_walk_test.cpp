// The display-list edits' shared walk over lists assembled into the kit's guest memory, whose guard page
// turns a read past the console's 8 MiB into a fault: the order it visits commands in, its segments,
// and the bounds that end broken or looping lists.
#include "gfx/dl_walk.h"
#include "tests/gfx/kit/display_list_kit.h"
#include "tests/gfx/kit/hook_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace dl_walk_test {

using dl_kit::Assembler;
using zanth::dledit::DlCommand;
using zanth::dledit::DlWalk;

// The addresses the walk hands out, in order.
std::vector<std::uint32_t> visited(const std::uint8_t* rdram, std::uint32_t list) {
    DlWalk walk(rdram, list);
    std::vector<std::uint32_t> out;
    DlCommand command;
    while (walk.next(command)) out.push_back(command.address);
    return out;
}

class DlWalkTest : public testing::Test {
protected:
    Assembler at(std::uint32_t address) { return Assembler(memory_.rdram(), address); }
    hook_kit::GuestMemory memory_;
};

TEST_F(DlWalkTest, FollowsSegmentedCallsBranchesAndReturns) {
    at(0x1000).segment(6, 0x20'0000).call(0x0600'0100).pipe_sync().branch(0x3000);
    at(0x20'0100).tri1().end();
    at(0x3000).end();
    at(0x3008).pipe_sync(); // after the end: never read
    const std::vector<std::uint32_t> expected = {0x1000, 0x1008, 0x20'0100, 0x20'0108, 0x1010, 0x1018, 0x3000};
    EXPECT_EQ(visited(memory_.rdram(), 0x8000'1000u), expected);

    DlWalk walk(memory_.rdram(), 0x1000);
    DlCommand command;
    walk.next(command);
    EXPECT_EQ(walk.resolve(0x0600'0010), 0x20'0010u);
    EXPECT_EQ(walk.resolve(0x0000'0010), 0x10u);
    EXPECT_EQ(walk.resolve(0x06FF'FFF8), 0x1F'FFF8u); // the sum is cut to 24 bits
}

TEST_F(DlWalkTest, NineteenNestedCallsAreFollowedAndTheTwentiethEndsTheWalk) {
    for (std::uint32_t depth : {19u, 20u}) {
        SCOPED_TRACE(depth);
        // List k calls list k + 1; the innermost draws a triangle.
        for (std::uint32_t k = 0; k < depth; ++k) at(0x1'0000 + k * 0x100).call(0x1'0000 + (k + 1) * 0x100).end();
        at(0x1'0000 + depth * 0x100).tri1().end();
        const std::vector<std::uint32_t> seen = visited(memory_.rdram(), 0x1'0000);
        const bool reached = std::find(seen.begin(), seen.end(), 0x1'0000 + depth * 0x100) != seen.end();
        EXPECT_EQ(reached, depth == 19);
        // Everything before the refused call was handed out; after a refusal nothing more is.
        EXPECT_EQ(seen.size(), depth == 19 ? 2 * 19 + 2 : 19u);
    }
}

TEST_F(DlWalkTest, BoundsEndLoopingAndOutOfRangeLists) {
    at(0x2000).pipe_sync().branch(0x2000);
    EXPECT_EQ(visited(memory_.rdram(), 0x2000).size(), DlWalk::max_commands);

    // A list whose 24-bit address has bit 23 set is not walked; one at the last command slot reads it
    // and stops when the pointer passes the 8 MiB; a branch past them ends the walk.
    EXPECT_TRUE(visited(memory_.rdram(), 0x80'1000).empty());
    EXPECT_TRUE(visited(memory_.rdram(), 0xFF80'1000u).empty());
    at(0x7F'FFF8).pipe_sync();
    EXPECT_EQ(visited(memory_.rdram(), 0x7F'FFF8).size(), 1u);
    at(0x4000).branch(0x00C0'0000);
    EXPECT_EQ(visited(memory_.rdram(), 0x4000).size(), 1u);

    // A word pair that straddles the top wraps its second word to the bottom instead of reading past it.
    memory_.set_word(0x8000'0000u, 0x1234'5678);
    DlWalk walk(memory_.rdram(), 0x7F'FFFC);
    DlCommand command;
    ASSERT_TRUE(walk.next(command));
    EXPECT_EQ(command.w1, 0x1234'5678u);
    EXPECT_FALSE(walk.next(command));
}

} // namespace dl_walk_test
