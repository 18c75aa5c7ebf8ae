// The canary on a fake RDRAM: what the walk copies, what the check prints for rewritten commands and
// data, and when it stays quiet.
#include "diag/dl_canary.h"
#include "tests/dltrace/dl_assembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace dl_canary_test {

using dltrace_test::FakeRdram;
using dltrace_test::ListWriter;
using zanth::dlcanary::Canary;
using zanth::dlcanary::Counters;

// The two lists and the three data blocks lie at least 4 KiB apart, so a test that rewrites one of
// them cannot touch another by accident.
constexpr std::uint32_t list_at = 0x100000;
constexpr std::uint32_t sub_at = 0x101000;
constexpr std::uint32_t vertices_at = 0x200000;
constexpr std::uint32_t matrix_at = 0x201000;
constexpr std::uint32_t light_at = 0x202000;

class CanaryTest : public testing::Test {
protected:
    // Builds the memory every test starts from: seven commands in the main list, the fifth of
    // which calls the second list. The expected indices, offsets and printed addresses in the
    // tests depend on this order.
    CanaryTest() {
        // Segment 6 at the vertices' page: blocks and calls go through it.
        ListWriter(rdram_, list_at)
            .segment(6, vertices_at)
            .vtx(4, 0, 0x06000000u)
            .mtx(0, matrix_at)
            .cmd(0xDC080000u, light_at) // move memory, 16 bytes
            .call(sub_at)
            .tri1(0, 1, 2)
            .end();
        // The called list's end command lies at 0x101008, which is the upper address in the
        // printed range: the range runs to the last command's start, not past its eight bytes.
        ListWriter(rdram_, sub_at).tri1(1, 2, 3).end();
    }

    // Runs one comparison against the latest snapshot and collects the printed lines, copying each
    // view into a string of its own. The counters belong to the fixture, so they go on counting
    // over several calls in a test.
    std::vector<std::string> check(std::uint64_t task) {
        std::vector<std::string> lines;
        canary_.check(rdram_.base(), task, counters_, [&](std::string_view line) { lines.emplace_back(line); });
        return lines;
    }

    FakeRdram rdram_;
    Canary canary_;
    Counters counters_;
};

TEST_F(CanaryTest, WalkCopiesCommandsThroughCallsAndTheBlocksTheyReach) {
    // The address is given with its high bit set here and without it in the other tests; the
    // recorded addresses are the plain ones either way.
    canary_.snapshot(rdram_.base(), 0x80000000u | list_at);
    ASSERT_EQ(canary_.commands().size(), 9u) << "7 in the list, 2 in the called one";
    // Indices 0 to 4 are the main list up to the call, 5 and 6 the called list, 7 and 8 the rest
    // of the main list.
    EXPECT_EQ(canary_.commands()[5].address, sub_at);
    EXPECT_EQ(canary_.commands()[7].address, list_at + 5 * 8) << "back after the call";
    ASSERT_EQ(canary_.blocks().size(), 3u);
    EXPECT_EQ(canary_.blocks()[0].address, vertices_at) << "through segment 6";
    EXPECT_EQ(canary_.blocks()[0].length, 64u);
    EXPECT_EQ(canary_.blocks()[1].kind, 'M');
    EXPECT_EQ(canary_.blocks()[1].length, 64u);
    EXPECT_EQ(canary_.blocks()[2].kind, 'L');
    EXPECT_EQ(canary_.blocks()[2].length, 16u);
    // Copies are packed one after another: 64 bytes of vertices (4 of 16 bytes) and 64 of matrix
    // put the third block at 128.
    EXPECT_EQ(canary_.blocks()[2].offset, 128u);

    // The bracket holds the tasks with rewritten commands over the tasks compared so far.
    EXPECT_EQ(check(0), (std::vector<std::string>{
                            "[canary] task 0: DL 0x100000 (9 cmds, 0x100000-0x101008) intact  [0/1 tasks]"}));
}

TEST_F(CanaryTest, RewrittenCommandsPrintDetailsForEarlyTasksAndOneHitPerTask) {
    struct Case {
        std::uint64_t task;
        std::size_t details;
    };
    // Five commands are rewritten in both cases. Task 3 prints details for four of them and then
    // its summary, while task 8 prints the summary alone.
    const Case cases[] = {{3, 4}, {8, 0}};
    std::uint64_t hits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        canary_.snapshot(rdram_.base(), list_at);
        // Keeps all 8 MiB as they were, so the second case starts again from the undamaged lists.
        const std::vector<std::uint8_t> game(rdram_.base(), rdram_.base() + 0x800000);
        // Rewrites the second word of commands 1 to 5. For k = 0 that is 0x10000C, the second half
        // of the command at 0x100008, which is why the report starts there. The call's target is
        // among the changed words, yet the report still covers the 9 commands recorded by the
        // snapshot.
        for (std::uint32_t k = 0; k < 5; ++k) rdram_.word(list_at + 8 * (k + 1) + 4, 0x12345600u + k);
        const std::vector<std::string> lines = check(c.task);
        ASSERT_EQ(lines.size(), c.details + 1);
        if (c.details > 0) {
            EXPECT_EQ(lines[0], "[canary]   0x100008: 01004008 06000000 -> 01004008 12345600");
        }
        ++hits;
        EXPECT_EQ(lines.back(), "[canary] task " + std::to_string(c.task) +
                                    ": DL 0x100000 (9 cmds, 0x100000-0x101008): 5 commands rewritten while Lumara "
                                    "was parsing (first at 0x100008)  [" +
                                    std::to_string(hits) + "/" + std::to_string(hits) + " tasks]");
        EXPECT_EQ(counters_.dl_hits.load(), hits);
        // The next task's lists are the game's again.
        std::copy(game.begin(), game.end(), rdram_.base());
    }
}

TEST_F(CanaryTest, RewrittenDataIsCountedPerKind) {
    canary_.snapshot(rdram_.base(), list_at);
    // Byte 17 lies in the second vertex, but the report names the block's start, 0x200000. Byte 15
    // of the other block is its last one, so the comparison has to reach the full length.
    rdram_.byte(vertices_at + 17, 0x55);
    rdram_.byte(light_at + 15, 0x55);
    const std::vector<std::string> lines = check(0);
    ASSERT_EQ(lines.size(), 2u);
    // Two blocks changed, but the task counts as one data hit. The command list is judged
    // separately and stays intact, with its own count at 0.
    EXPECT_EQ(lines[0], "[canary] task 0: DATA rewritten while Lumara was parsing: vertices 1/1, matrices 0/1, "
                        "movemem 1/1 (first at 0x200000)  [1 data hits / 1 tasks]");
    EXPECT_EQ(lines[1], "[canary] task 0: DL 0x100000 (9 cmds, 0x100000-0x101008) intact  [0/1 tasks]");
}

// All 1200 comparisons use one snapshot. The compared counter is read after the check, so task 0
// is recorded as 1 and task 599 as 600.
TEST_F(CanaryTest, IntactTasksAreQuietAfterSixteenExceptEverySixHundredth) {
    canary_.snapshot(rdram_.base(), list_at);
    std::vector<std::uint64_t> printed;
    for (std::uint64_t task = 0; task < 1200; ++task)
        if (!check(task).empty()) printed.push_back(counters_.compared.load());
    std::vector<std::uint64_t> expected;
    for (std::uint64_t t = 1; t <= 16; ++t) expected.push_back(t);
    expected.push_back(600);
    expected.push_back(1200);
    EXPECT_EQ(printed, expected);
}

TEST_F(CanaryTest, BlocksThatCannotBeCopiedAreNotRecorded) {
    // Written over the start of the fixture's list; its end command stops the walk before the
    // older commands that follow. The matrix would need 0x7FFFE0 + 64 = 0x800020, past the end of
    // memory, while 0x7FFFF8 + 8 is exactly 0x800000 and still fits.
    ListWriter(rdram_, list_at)
        .vtx(0, 0, vertices_at)       // no vertices
        .mtx(0, 0x7FFFE0)             // ends past 8 MiB
        .cmd(0xDC000000u, 0x7FFFF8)   // 8 bytes, ends right at 8 MiB
        .end();
    canary_.snapshot(rdram_.base(), list_at);
    ASSERT_EQ(canary_.blocks().size(), 1u);
    EXPECT_EQ(canary_.blocks()[0].address, 0x7FFFF8u);
    EXPECT_EQ(canary_.blocks()[0].length, 8u);
}

TEST_F(CanaryTest, WalksThatNeverEndAreBoundedAndStillCompared) {
    struct Case {
        const char* name;
        std::uint32_t w0;
        std::size_t commands;
    };
    // A list that calls itself stops at the call that would stack a 20th return; a branch to itself
    // stops at the command limit.
    const Case cases[] = {{"self call", 0xDE000000u, 20}, {"self branch", 0xDE010000u, 200'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the first command is enough: it leads back to itself, so the walk records the
        // same address again and again and does not reach the rest of the list.
        ListWriter(rdram_, list_at).cmd(c.w0, list_at);
        canary_.snapshot(rdram_.base(), list_at);
        EXPECT_EQ(canary_.commands().size(), c.commands);
        const std::vector<std::string> lines = check(0);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("intact"), std::string::npos);
    }
}

TEST(CanarySwitch, IsTheVariableAsFirstSeen) {
    const bool first = zanth::dlcanary::enabled();
    // Being set is what counts, whatever the value.
    EXPECT_EQ(first, std::getenv("ZANTH_DL_CANARY") != nullptr);
    // Turns the variable into its opposite, so that a second reading of the environment would give
    // a different answer and fail the last check.
    if (first) {
        unsetenv("ZANTH_DL_CANARY");
    } else {
        setenv("ZANTH_DL_CANARY", "1", 1);
    }
    EXPECT_EQ(zanth::dlcanary::enabled(), first) << "read once";
}

} // namespace dl_canary_test
