// Which tasks the tracer reports, traces and dumps: the options, the console's "dump" and "dl".
#include "tracer_fixture.h"

#include "diag/ctl.h"
#include "tests/host/temp_folder.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace dltrace_test {
namespace tracer_decision_test {

using testing::ElementsAre;
using testing::IsEmpty;

// The fixture puts a lone end command here, so whether a task prints depends on the options alone.
constexpr std::uint32_t list_address = 0x3000;

// Every count except cmds is zero because the list holds nothing but its end, and the ucode is the
// default argument of trace().
std::string summary(std::uint32_t task) {
    return "[dl] task " + std::to_string(task) +
           " ucode 0x00000000 dl 0x003000: cmds=1 dls=0 mtx=0 vtx=0 tris=0 texrects=0 fillrects=0 loads=0 "
           "timgs=0 cimg=0x000000 w=0";
}

class TracerDecision : public TracerTest {
protected:
    // The base class resets the global settings here, so its SetUp has to be called by hand.
    void SetUp() override {
        TracerTest::SetUp();
        ListWriter(rdram_, list_address).end();
    }
    // The tasks among `tasks` that printed anything.
    std::vector<std::uint32_t> reported(std::initializer_list<std::uint32_t> tasks) {
        // Each call really traces its task, in the order given, so it uses up pending console
        // requests and statistics.
        std::vector<std::uint32_t> printed;
        for (const std::uint32_t task : tasks) {
            if (!trace(task, list_address).empty()) printed.push_back(task);
        }
        return printed;
    }
    // Members are initialised in order of declaration, and folder_ reads temp_, so temp_ must stay
    // first.
    zanth_test::TempFolder temp_;
    std::filesystem::path folder_ = temp_.path() / "dltrace-decision";
};

TEST_F(TracerDecision, SummaryOptionsPickTheirTasks) {
    // With the options reset, even task 0 is silent.
    EXPECT_THAT(reported({0, 1, 5, 60, 120}), IsEmpty());

    zanth::LaunchOptions first;
    // The value is a count of tasks from 0, so task 3 is the first left out.
    first.dl_log = 3;
    configure(first);
    EXPECT_THAT(reported({0, 1, 2, 3, 60}), ElementsAre(0, 1, 2));
    EXPECT_THAT(trace(1, list_address), ElementsAre(summary(1)));

    zanth::LaunchOptions every;
    // Multiples of the interval are reported, and 0 is one of them.
    every.dl_every = 60;
    configure(every);
    EXPECT_THAT(reported({0, 1, 59, 60, 61, 120}), ElementsAre(0, 60, 120));

    // The two options add up: task 2 comes from the count, 60 and 120 from the interval.
    zanth::LaunchOptions both = every;
    both.dl_log = 3;
    configure(both);
    EXPECT_THAT(reported({0, 2, 3, 60, 119, 120}), ElementsAre(0, 2, 60, 120));
}

TEST_F(TracerDecision, TraceOptionTracesOneTask) {
    zanth::LaunchOptions options;
    options.dl_trace = 5;
    configure(options);
    EXPECT_THAT(trace(4, list_address), IsEmpty());
    // A traced task gets its summary as well, though no summary option is set.
    EXPECT_THAT(trace(5, list_address), ElementsAre("[trace] 003000: DF000000 00000000", summary(5)));
    EXPECT_THAT(trace(6, list_address), IsEmpty());
}

TEST_F(TracerDecision, ConsoleDumpTracesAndDumpsTheNextTasks) {
    std::filesystem::create_directories(folder_);
    ASSERT_TRUE(zanth::dltrace::settings().request_console_dump(2, folder_));
    // One request at a time: a second is refused while tasks of the first are still to come.
    EXPECT_FALSE(zanth::dltrace::settings().request_console_dump(1, folder_));
    // No composite is named, because the list sets no colour image.
    const std::string dumped = "[dl]   dumped 0 textures (0 tris drawn) to " + folder_.string();
    EXPECT_THAT(trace(40, list_address), ElementsAre("[trace] 003000: DF000000 00000000", summary(40), dumped));
    EXPECT_THAT(trace(41, list_address), ElementsAre("[trace] 003000: DF000000 00000000", summary(41), dumped));
    EXPECT_THAT(trace(42, list_address), IsEmpty());
    // The two dumps used up the first request. This new one stays pending until TearDown clears
    // the count.
    EXPECT_TRUE(zanth::dltrace::settings().request_console_dump(1, folder_));
}

TEST_F(TracerDecision, DumpListNeedsTheDumpFolder) {
    zanth::LaunchOptions options;
    // The empty item between the commas is passed over and does not stand for task 0.
    options.dump_frames = "10,,20";
    configure(options);
    EXPECT_THAT(reported({10, 20}), IsEmpty());

    options.dump_dir = folder_;
    configure(options);
    EXPECT_THAT(reported({9, 10, 11, 19, 20, 21}), ElementsAre(10, 20));
    // It starts as true to show that dump_due writes it: task 10 is due because of the dump list
    // and not of the console.
    bool console = true;
    EXPECT_TRUE(zanth::dltrace::dump_due(10, console));
    EXPECT_FALSE(console);

    // The list must go, or task 10 would still be reported beside the multiples of 30.
    options.dump_frames.clear();
    options.dump_every = 30;
    configure(options);
    EXPECT_THAT(reported({0, 10, 30, 45, 60}), ElementsAre(0, 30, 60));
}

TEST_F(TracerDecision, BadDumpListItemIsSkippedWithOneMessage) {
    zanth::LaunchOptions options;
    options.dump_dir = folder_;
    options.dump_frames = "10,x1,99999999999,20";
    // The messages are printed while the options are taken, so the capture starts first. It has to
    // be finished before reported() runs, since GoogleTest allows one capture of standard output
    // at a time.
    testing::internal::CaptureStdout();
    configure(options);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[dl] --dump-frames: \"x1\" is not a task number; skipped\n"
              "[dl] --dump-frames: \"99999999999\" is not a task number; skipped\n");
    // A bad item does not end the parsing: 20 comes after both of them.
    EXPECT_THAT(reported({10, 11, 20}), ElementsAre(10, 20));
}

TEST_F(TracerDecision, ConsoleStatisticsCountEachTask) {
    ListWriter(rdram_, 0x5000).tri1(0, 1, 2).texrect(0, 0, 0, 4, 4, 0, 0).mtx(2, 0x6000).tri1(0, 1, 2).end();
    zanth::LaunchOptions options;
    options.control = true;
    configure(options);
    // The statistics cover the next two tasks and are printed once, by the second. Task 7 has two
    // triangles and task 8 none, hence a maximum of 2 and an average of 1.
    zanth::ctl::run_command("dl 2");
    EXPECT_THAT(trace(7, 0x5000), IsEmpty());
    EXPECT_THAT(trace(8, list_address),
                ElementsAre("[ctl] ok dl tasks=2 last_task=8 tris_max=2 tris_avg=1 texrects_max=1 mtx_max=1"));
    // Counting has ended with the report, so a further task prints nothing.
    EXPECT_THAT(trace(9, 0x5000), IsEmpty());
}

} // namespace tracer_decision_test
} // namespace dltrace_test
