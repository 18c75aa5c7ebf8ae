// Requests the console answers later, from the threads where they complete: presses and watches on the
// controller reads, waits and shots on the screen updates, display-list statistics from the tracer.
#include "console_fixture.h"
#include "diag/ctl_reader.h"
#include "diag/dl_trace_settings.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>

namespace ctl_test {
namespace console_requests_test {

using testing::ElementsAre;
using testing::IsEmpty;

// These requests are accepted without a reply, so a test plays the part of the thread that
// completes them: it reads the pad, reports finished frames or adds task statistics, then checks
// on which step the reply appears.
class ConsoleRequests : public ConsoleTest {
protected:
    // The buttons the game receives on each of `count` reads.
    std::vector<std::uint16_t> reads(int count) {
        std::vector<std::uint16_t> seen;
        // The pad itself reports no buttons here, so whatever comes back was put there by the
        // console.
        for (int i = 0; i < count; ++i) seen.push_back(read_pad());
        return seen;
    }
};

// Each button is a single bit, so the value expected for a chord is the OR of its buttons.
constexpr std::uint16_t A = 0x8000, B = 0x4000, Z = 0x2000;

TEST_F(ConsoleRequests, PressesRunOneAfterAnotherEachHoldingThenBlockingForItsGap) {
    EXPECT_THAT(run("press A 2 1"), IsEmpty());
    EXPECT_THAT(run("press B+Z"), IsEmpty());
    // Two reads hold the button and the third is the gap. The hook runs before the read is
    // counted, so the reply sent during the third read says polls=2.
    EXPECT_THAT(reads(3), ElementsAre(A, A, 0));
    EXPECT_THAT(take_replies(), ElementsAre("ok press A polls=2"));
    // The second begins on the read after the first one's gap ended: 3 reads held, 3 of gap.
    EXPECT_THAT(reads(7), ElementsAre(B | Z, B | Z, B | Z, 0, 0, 0, 0));
    // Without numbers a press takes 3 reads of hold and 3 of gap. These were reads 4 to 10: held
    // on 4 to 6, gap on 7 to 9, and the reply came during read 9 with 8 counted. Read 10 was idle.
    EXPECT_THAT(take_replies(), ElementsAre("ok press B+Z polls=8"));
    EXPECT_THAT(run("press Z 0x2 0x1"), IsEmpty());
    EXPECT_THAT(reads(3), ElementsAre(Z, Z, 0));
    EXPECT_THAT(take_replies(), ElementsAre("ok press Z polls=12"));
}

TEST_F(ConsoleRequests, APressKeepsThePlayersButtonsAndSetsTheStickOnlyWhereItNamesOne) {
    // With a gap of 0 the press is over, and answered, within the single read that holds it.
    EXPECT_THAT(run("press SRIGHT+A 1 0"), IsEmpty());
    std::uint16_t buttons = B;
    float x = -0.25f, y = 0.75f;
    // The hook is called directly because read_pad() keeps its stick values to itself. Nothing
    // counts this read, hence polls=0 in the reply.
    console_.on_input_poll(buttons, x, y);
    EXPECT_EQ(buttons, A | B);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 0.75f) << "a stick value of 0 leaves the game's value alone";
    EXPECT_THAT(take_replies(), ElementsAre("ok press SRIGHT+A polls=0"));
}

TEST_F(ConsoleRequests, PressatWaitsForItsReadAndHoldsFromIt) {
    EXPECT_THAT(run("pressat 100 A"), IsEmpty());
    // Reads are numbered from 1. The press holds on 100 to 102 and its gap covers 103 to 105, so
    // the reply comes during read 105, when 104 have been counted.
    const std::vector<std::uint16_t> seen = reads(110);
    for (int read = 1; read <= 110; ++read) {
        const bool held = read >= 100 && read < 103;
        EXPECT_EQ(seen[read - 1], held ? A : 0) << "read " << read;
    }
    EXPECT_THAT(take_replies(), ElementsAre("ok press A polls=104"));
}

TEST_F(ConsoleRequests, PressifWaitsForItsWordOnlyBeforeItBegins) {
    symbols_.gQuorin = 0x80000040;
    // The name is looked up when the command is given, so the edition has to be active before it,
    // while the memory may come later.
    edition_active_ = true;
    EXPECT_THAT(run("pressif @gQuorin 0x10 A 2 0"), IsEmpty());
    EXPECT_THAT(reads(2), ElementsAre(0, 0)) << "no RDRAM yet";
    booted_ = true;
    word(0x80000040) = 0xF;
    EXPECT_THAT(reads(2), ElementsAre(0, 0)) << "below the threshold";
    // As a signed number this would be negative and stay below 0x10.
    word(0x80000040) = 0x80000000; // compared unsigned
    EXPECT_EQ(read_pad(), A);
    word(0x80000040) = 0;
    EXPECT_EQ(read_pad(), A) << "the condition is not asked again once the press began";
    // Four reads passed while waiting, and reads 5 and 6 held the button. With no gap the reply
    // comes during read 6, after 5 were counted.
    EXPECT_THAT(take_replies(), ElementsAre("ok press A polls=5"));
}

TEST_F(ConsoleRequests, AWatchFiresOnceWhenItsWordHoldsTheValueAndANewerOneReplacesIt) {
    EXPECT_THAT(run("watch 0x80000100 5"), IsEmpty());
    EXPECT_THAT(run("watch 0x80000104 0x7"), IsEmpty());
    // A watch without RDRAM stays armed: these reads neither fire it nor drop it.
    reads(2);
    booted_ = true;
    word(0x80000100) = 5;
    reads(2);
    EXPECT_THAT(take_replies(), IsEmpty()) << "the first watch was replaced";
    word(0x80000104) = 7;
    // The first of these is the fifth read, so the reply gives the 4 counted before it. The other
    // two find the same value and add no second reply.
    reads(3);
    EXPECT_THAT(take_replies(), ElementsAre("ok watch 0x80000104=0x7 poll=4"));
}

TEST_F(ConsoleRequests, WaitCompletesAfterItsFramesAndZeroMeansOne) {
    // The request takes its target from this counter: 10 frames plus at least one gives 11.
    // complete_wait() is passed the number of the frame just finished, counted from 0, so 9 means
    // ten frames are done and 10 means eleven.
    stats_.game_frames = 10;
    EXPECT_THAT(run("wait 0"), IsEmpty());
    console_.complete_wait(9);
    EXPECT_THAT(take_replies(), IsEmpty());
    console_.complete_wait(10);
    EXPECT_THAT(take_replies(), ElementsAre("ok wait frames=11"));
    console_.complete_wait(11);
    EXPECT_THAT(take_replies(), IsEmpty()) << "answered once";

    stats_.game_frames = 12;
    // The target is 12 + 3 = 15 frames, reached when frame 14 is reported.
    EXPECT_THAT(run("wait 3"), IsEmpty());
    console_.complete_wait(12);
    console_.complete_wait(13);
    EXPECT_THAT(take_replies(), IsEmpty());
    console_.complete_wait(14);
    EXPECT_THAT(take_replies(), ElementsAre("ok wait frames=15"));

    stats_.game_frames = 15;
    EXPECT_THAT(run("wait 0x2"), IsEmpty());
    console_.complete_wait(15);
    EXPECT_THAT(take_replies(), IsEmpty());
    console_.complete_wait(16);
    EXPECT_THAT(take_replies(), ElementsAre("ok wait frames=17"));
}

TEST_F(ConsoleRequests, AShotIsTakenAtTheNextNewFrameOrAfterSixtyStillUpdates) {
    EXPECT_THAT(run("shot /tmp/first.png"), IsEmpty());
    // The argument tells whether this screen update shows a new frame. An empty path means that
    // there is no shot to take now.
    EXPECT_EQ(console_.take_shot_request(true), "/tmp/first.png");
    EXPECT_EQ(console_.take_shot_request(true), "") << "handed out once";

    // The spaces before the path are skipped, while those inside it belong to the name.
    EXPECT_THAT(run("shot  /tmp/a still frame.png"), IsEmpty());
    // 59 updates without a new frame hand out nothing, and the 60th gives up waiting, so a game
    // that stands still can be captured too.
    for (int update = 1; update < 60; ++update)
        EXPECT_EQ(console_.take_shot_request(false), "") << "update " << update;
    EXPECT_EQ(console_.take_shot_request(false), "/tmp/a still frame.png");

    // Handing out the path sends no reply. That comes from this separate call with the picture's
    // figures, the mean cut to one decimal.
    console_.reply_shot("/tmp/a still frame.png", 17, 320, 237, 12.345);
    EXPECT_THAT(take_replies(),
                ElementsAre("ok shot frame=17 size=320x237 mean=12.3 path=/tmp/a still frame.png"));
}

TEST_F(ConsoleRequests, DisplayListStatisticsCollectOverTheNextTasks) {
    EXPECT_FALSE(console_.dl_stats_active());
    EXPECT_THAT(run("dl 3"), IsEmpty());
    EXPECT_TRUE(console_.dl_stats_active());
    // The arguments are the task number, triangles, texture rectangles and matrices. The average
    // over the three tasks is (10 + 30 + 21) / 3 = 20.33, printed as 20, while each maximum may
    // come from a different task.
    console_.add_dl_stats(40, 10, 1, 4);
    console_.add_dl_stats(41, 30, 5, 2);
    EXPECT_THAT(take_replies(), IsEmpty());
    console_.add_dl_stats(42, 21, 0, 3);
    EXPECT_THAT(take_replies(),
                ElementsAre("ok dl tasks=3 last_task=42 tris_max=30 tris_avg=20 texrects_max=5 mtx_max=4"));
    EXPECT_FALSE(console_.dl_stats_active());
}

TEST_F(ConsoleRequests, DumpCreatesItsFolderAndRefusesWhileTheLastOneRuns) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "ctl-dump" / "deeper";
    // Whatever an earlier run left is removed first, so a folder found afterwards was made by the
    // command.
    std::filesystem::remove_all(folder.parent_path());
    EXPECT_THAT(run("dump 0 " + folder.string()), ElementsAre("ok dump 0"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    zanth::dltrace::Settings& tracer = zanth::dltrace::settings();
    // A count of 0 is raised to 1, though the reply repeats the 0 as it was typed.
    EXPECT_EQ(tracer.console_dump_count.load(), 1);
    EXPECT_EQ(tracer.console_folder(), folder);
    EXPECT_EQ(tracer.trace_start.load(), zanth::dltrace::trace_dumped_tasks);
    EXPECT_THAT(run("dump 4 " + folder.string()),
                ElementsAre("err dump busy: the previous dump is still running"));
    // This stands for the tracer finishing its dump. The count is also the busy mark, so the next
    // request is accepted only once it is back at 0.
    tracer.console_dump_count.store(0);
    EXPECT_THAT(run("dump " + folder.string()), ElementsAre("ok dump 1"));
    tracer.console_dump_count.store(0);
    EXPECT_THAT(run("dump 0x3 " + folder.string()), ElementsAre("ok dump 0x3"));
    EXPECT_EQ(tracer.console_dump_count.load(), 3);
    EXPECT_EQ(tracer.console_folder(), folder);
    // The tracer's settings are not part of the fixture and outlive it, so they are put back for
    // the tests that follow.
    tracer.console_dump_count.store(0);
    tracer.trace_start.store(zanth::dltrace::trace_none);

    // A plain file where a folder is needed makes creating anything below it fail.
    const std::string blocked = testing::TempDir() + "ctl-dump-file";
    std::fclose(std::fopen(blocked.c_str(), "w"));
    const std::vector<std::string> refused = run("dump 2 " + blocked + "/inside");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused[0].starts_with("err dump cannot create " + blocked + "/inside: ")) << refused[0];
    std::filesystem::remove_all(folder.parent_path());
    std::remove(blocked.c_str());
}

TEST_F(ConsoleRequests, EdgesMeasureAtLeastTwoFramesAndKeepTheirFolder) {
    EXPECT_THAT(run("edges"), IsEmpty());
    // Without a count 30 frames are measured, and the empty folder says that none was named.
    EXPECT_EQ(console_.edges_countdown().load(), 30);
    EXPECT_EQ(console_.edges_folder(), "");
    EXPECT_THAT(run("edges 1 /tmp/edge shots"), IsEmpty());
    // A count of 1 is raised to 2, and the rest of the line, spaces included, is the folder.
    EXPECT_EQ(console_.edges_countdown().load(), 2);
    EXPECT_EQ(console_.edges_folder(), "/tmp/edge shots");
    // A folder whose name begins with digits is no count.
    EXPECT_THAT(run("edges 3shots"), IsEmpty());
    EXPECT_EQ(console_.edges_countdown().load(), 30);
    EXPECT_EQ(console_.edges_folder(), "3shots");
    // The same rule holds for hexadecimal: 0x10 alone is the count 16, while 0x10shots is a name.
    EXPECT_THAT(run("edges 0x10 0x10shots"), IsEmpty());
    EXPECT_EQ(console_.edges_countdown().load(), 16);
    EXPECT_EQ(console_.edges_folder(), "0x10shots");
}

TEST_F(ConsoleRequests, TheReaderDropsOneCarriageReturnAndEndsWithEofAndQuit) {
    const char script[] = "ping\r\n\r\n   \nnope\r\nping";
    // The size leaves out the terminating zero byte, so the input ends right after the last ping,
    // which has no line end and must still be answered.
    std::FILE* in = fmemopen(const_cast<char*>(script), sizeof script - 1, "r");
    ASSERT_NE(in, nullptr);
    zanth::ctl::read_commands(console_, in);
    std::fclose(in);
    // The empty line and the one of spaces get no reply, and the error names nope without its
    // carriage return. The end of the input is answered last and also requests the quit.
    EXPECT_THAT(take_replies(), ElementsAre("ok ping", "err nope unknown command", "ok ping", "ok eof"));
    EXPECT_TRUE(console_.quit_requested());
}

} // namespace console_requests_test
} // namespace ctl_test
