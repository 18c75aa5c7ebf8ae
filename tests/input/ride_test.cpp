// Rides: recording from one course start to the next, playback read for read, the capture hold, the
// physics samples and trace, and step mode's arming and failures, with a stand-in course generation, a
// stand-in clock and guest memory of the tests' own.
#include "gamedata/game_symbols.h"
#include "gfx/game_symbol_source.h"
#include "input/ride.h"
#include "input/ride_file.h"
#include "input/ride_step.h"
#include "runtime/guest_memory.h"
#include "tests/firstrun/env_var.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ride_test {

namespace ride = zanth::ride;

// Stands for the game's count of course starts: a test raises it to begin a new course. Atomic
// because the capture hold test runs a read on a second thread while the test's own thread goes
// on.
std::atomic<std::uint64_t> generation{0};
// Nanoseconds, moved by hand, so that a twenty-second limit can be reached without waiting for it.
std::atomic<std::uint64_t> clock_ns{0};

std::uint64_t fake_generation() {
    return generation.load();
}

std::uint64_t fake_clock() {
    return clock_ns.load();
}

// One pad read as the game would see it. The defaults are an answering pad with no button pressed
// and a centred stick, which makes replaced values easy to tell from live ones.
struct Read {
    std::uint8_t answered = 1;
    std::uint16_t buttons = 0;
    float x = 0, y = 0;
};

class Ride : public testing::Test {
protected:
    void SetUp() override {
        ride::set_generation_source(&fake_generation);
        ride::set_clock(&fake_clock);
        // The tests begin in the middle of course 1, so the first start they cause is number 2.
        generation = 1;
        clock_ns = 0;
        trace_.emplace("ZANTH_RIDE_TRACE", nullptr);
        quiet([] { ride::reset_rides(); });
        // The process id and the test name together keep tests that run side by side apart.
        folder_ = std::filesystem::path(testing::TempDir()) /
                  ("ride_test_" + std::to_string(getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder of the same name may remain from an earlier run.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }

    // The ride is the process's: each test leaves it as at start-up, step mode not asked for.
    void TearDown() override {
        quiet([] { ride::reset_rides(); });
        std::filesystem::remove_all(folder_);
        trace_.reset();
        ride::set_generation_source(nullptr);
        ride::set_clock(nullptr);
        // Set by the derived fixture and cleared here for all tests, so that no pointer to
        // released guest memory outlives its test.
        ride::set_memory_source(nullptr);
        zanth::gamehooks::set_symbol_source(nullptr);
    }

    // What `work` printed on standard output.
    template <typename Work> static std::string quiet(Work work) {
        // Google Test allows one capture of standard output at a time, so work must not call quiet
        // itself.
        testing::internal::CaptureStdout();
        work();
        return testing::internal::GetCapturedStdout();
    }

    // on_pad_read changes its arguments in place during playback. Working on a copy and returning
    // it lets a test compare what went in with what the game would receive.
    static Read read(Read r = {}) {
        ride::on_pad_read(r.answered, r.buttons, r.x, r.y);
        return r;
    }

    // A file in the test's own folder, which no other test or test process shares.
    std::string path(const char* name) const { return (folder_ / name).string(); }

    // A file that cannot be opened gives an empty string, so a comparison with expected text fails
    // in that case.
    static std::string text_of(const std::string& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void write_text(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

private:
    // Optional, so that it can be made in SetUp and dropped in TearDown, at a chosen point of
    // each.
    std::optional<zanth::test::EnvVar> trace_;
    std::filesystem::path folder_;
};

// A recording is armed first and begins with the first read that sees a new generation. The first
// read of the generation after that ends it and is not part of it.
TEST_F(Ride, ARecordingRunsFromTheNextCourseStartToTheOneAfter) {
    const std::string file = path("recorded.ride");
    ASSERT_TRUE(ride::start_record(file));
    read({1, 0x1000, 0.5f, 0.5f}); // mid-course: not recorded
    generation = 2;
    const std::string started = quiet([] {
        read({1, 0x8000, 0.25f, -1.0f});
        // A read the pad did not answer is recorded as well, with 0 in the last column of its
        // line.
        read({0, 0x0001, -0.125f, 1.0f});
    });
    EXPECT_NE(started.find("[zanth] ride: recording from course start 2 (course boundary)\n"), std::string::npos)
        << started;
    EXPECT_NE(ride::status_line().find("mode=rec reads=2 "), std::string::npos) << ride::status_line();
    generation = 3;
    // This read notices generation 3, so the file is written from inside it, with the two earlier
    // reads alone.
    const std::string ended = quiet([] { read({1, 0x2000, 0, 0}); });
    EXPECT_NE(ended.find("recorded 2 reads to " + file + " (the next course start)"), std::string::npos) << ended;
    EXPECT_EQ(text_of(file), "# zanth ride v2 zanth1 reads=2 start=course\n8000 0.25 -1 1\n0001 -0.125 1 0\n");

    // Arming while a recording runs writes it first.
    ASSERT_TRUE(ride::start_record(file));
    generation = 4;
    quiet([] { read({1, 0x0004, 0, 0}); });
    // Arming again does not discard a running recording. Its single read is saved to the old path
    // before the new path takes over.
    const std::string rearmed = quiet([&] { ASSERT_TRUE(ride::start_record(path("other.ride"))); });
    EXPECT_NE(rearmed.find("recorded 1 reads to " + file + " (a new ride)"), std::string::npos) << rearmed;
}

// Playback starts at a course start like a recording, and hands control back to the live pad at
// the end of the ride or at the next course start, whichever comes first.
TEST_F(Ride, PlaybackReplacesTheReadsUntilTheRideOrTheCourseEnds) {
    const std::string file = path("played.ride");
    write_text(file, "# zanth ride v2 zanth1 reads=2 start=course\n8000 0.25 -1 1\n0001 -0.125 1 0\n");
    ASSERT_TRUE(ride::start_play(file));
    EXPECT_EQ(read({1, 0x0020, 0.5f, 0.5f}).buttons, 0x0020) << "armed mid-course, the read stays live";
    generation = 2;
    Read first, second, live;
    const std::string played = quiet([&] {
        // The pad is idle here, so the values checked below can come from the file alone.
        first = read();
        second = read();
        live = read({1, 0x0010, 0.75f, 0});
    });
    EXPECT_EQ(first.buttons, 0x8000);
    EXPECT_EQ(first.x, 0.25f);
    EXPECT_EQ(first.y, -1.0f);
    // The unanswered read is played back as unanswered, not turned into an idle pad.
    EXPECT_EQ(second.answered, 0);
    EXPECT_EQ(second.buttons, 0x0001);
    EXPECT_EQ(live.buttons, 0x0010) << "the read that finds the end passes live";
    EXPECT_EQ(live.x, 0.75f);
    EXPECT_NE(played.find("[zanth] ride: playing 2 reads from course start 2 (course boundary)\n"),
              std::string::npos);
    EXPECT_NE(played.find("[zanth] ride: played 2 of 2 reads (the end of the ride)\n"), std::string::npos) << played;
    // The position counts the reads played, so the live third read leaves it at 2.
    EXPECT_EQ(ride::play_position(), 2u);

    ASSERT_TRUE(ride::start_play(file));
    generation = 3;
    quiet([] { read(); });
    generation = 4;
    // One of the two reads is still unplayed, but a new course has begun: the rest is dropped and
    // this read stays live.
    const std::string cut = quiet([] { EXPECT_EQ(read({1, 0x0040, 0, 0}).buttons, 0x0040); });
    EXPECT_NE(cut.find("played 1 of 2 reads (the next course start)"), std::string::npos) << cut;
}

TEST_F(Ride, PlayingTheFileBeingRecordedWritesItFirst) {
    const std::string file = path("same.ride");
    ASSERT_TRUE(ride::start_record(file));
    generation = 2;
    quiet([] {
        read({1, 0x0100, 0, 0});
        read({1, 0x0200, 0, 0});
    });
    // The order inside start_play matters: the recording must be on disk before the same path is
    // opened, or there would be no file to read.
    const std::string written = quiet([&] { ASSERT_TRUE(ride::start_play(file)); });
    EXPECT_NE(written.find("recorded 2 reads to " + file + " (a new ride)"), std::string::npos) << written;
    // reads=2 shows that playback was armed with the two reads recorded just now.
    EXPECT_NE(ride::status_line().find("mode=play-armed reads=2 "), std::string::npos) << ride::status_line();
    generation = 3;
    const std::string played = quiet([] { EXPECT_EQ(read().buttons, 0x0100); });
    EXPECT_NE(played.find("playing 2 reads from course start 3"), std::string::npos) << played;
}

// A request is checked before it touches the current ride, so the armed recording and its path
// survive both refusals.
TEST_F(Ride, RefusedRequestsLeaveTheRideAsItWas) {
    const std::string file = path("refused.ride");
    // A stick value of 2 is beyond the limit of 1, which makes the file unreadable as a ride.
    write_text(file, "8000 2 0\n");
    ASSERT_TRUE(ride::start_record(path("kept.ride")));
    quiet([&] { EXPECT_FALSE(ride::start_play(file)); });
    EXPECT_EQ(ride::failure_reason(), "input-file");
    EXPECT_FALSE(ride::start_record_stepped(file, "1/60"));
    EXPECT_EQ(ride::failure_reason(), "step-unsupported-value");
    EXPECT_NE(ride::status_line().find("mode=rec-armed "), std::string::npos) << ride::status_line();
    EXPECT_TRUE(ride::status_line().ends_with(" path=" + path("kept.ride"))) << ride::status_line();
}

// With the hold set, the read that finds the end of a ride does not return, so the game stays on
// that frame until the hold is released or the time runs out.
TEST_F(Ride, TheCaptureHoldBlocksTheNextReadUntilReleasedOrTwentySecondsPass) {
    const std::string file = path("hold.ride");
    write_text(file, "0001 0 0\n");
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released);
        // Asked for again in each round, because the first round ends by switching it off.
        ride::set_hold(true);
        ASSERT_TRUE(ride::start_play(file));
        // Raised, not set, since the count goes on from the first round and playback needs a value
        // it has not seen.
        generation += 1;
        quiet([] { read(); });
        // The end of the ride makes the hold pending; the read that finds it waits.
        std::atomic<bool> returned{false};
        std::string printed;
        // Started before the thread, because the time-out message is printed from there.
        testing::internal::CaptureStdout();
        // The blocked read needs its own thread; on this one the test would never reach the
        // release.
        std::thread game([&] {
            read();
            returned = true;
        });
        while (!ride::holding()) std::this_thread::yield();
        EXPECT_FALSE(returned.load());
        EXPECT_NE(ride::status_line().find(" hold=active "), std::string::npos);
        if (released) {
            ride::set_hold(false);
        } else {
            // One nanosecond short of 20,000,000,000. The clock was still at 0 when the hold
            // began, since the round with the release does not move it.
            clock_ns += 19'999'999'999ull;
            // Real time for the waiting thread to look at the new clock value. Returning too early
            // would be caught here; a slow machine cannot make the check fail.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_FALSE(returned.load()) << "not yet 20 seconds";
            // Makes it exactly twenty seconds, which is already enough to end the wait.
            clock_ns += 1;
        }
        // Joined before the capture is read, so that the thread has finished printing.
        game.join();
        printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("capture hold timed out") != std::string::npos, !released) << printed;
        // The time-out stays visible in the status line after the read has returned; a release
        // leaves no such mark.
        EXPECT_EQ(ride::status_line().find(" hold=timeout ") != std::string::npos, !released);
    }
}

// A player record whose physics state the samples count, in guest memory of the test's own.
class RideWithGame : public Ride {
protected:
    // Builds the chain the samples follow: the word at 0x80100000 points to the record at
    // 0x80200000, and the state lies 0x82C bytes into it, at 0x8020082C.
    void SetUp() override {
        Ride::SetUp();
        memory_ = vexil::reserve_guest_memory();
        ASSERT_NE(memory_, nullptr);
        table().gQuorin = 0x8010'0000;
        table().Quorin_PhysState = 0x82C;
        table().gTimeScale = 0x8010'0010;
        vexil::guest::write_u32(memory_, 0x8010'0000, 0x8020'0000);
        // 0x10000 is 65536, the scale the trace line is expected to show.
        vexil::guest::write_u32(memory_, 0x8010'0010, 0x10000);
        set_state(2);
        current = memory_;
        // A lambda that captures nothing, as it has to become a plain function pointer; that is
        // why the memory pointer is kept in a static member.
        ride::set_memory_source([] { return current; });
        zanth::gamehooks::set_symbol_source([]() -> const zanth::GameSymbols* { return &table(); });
    }
    void TearDown() override {
        // The base class resets the ride and clears the memory source first; releasing the memory
        // before that would leave the ride with a dangling pointer.
        Ride::TearDown();
        current = nullptr;
        vexil::release_guest_memory(memory_);
    }
    void set_state(std::uint32_t value) { vexil::guest::write_u32(memory_, 0x8020'082C, value); }
    // One table for the process, handed out by address, so it has to outlive any single fixture
    // object.
    static zanth::GameSymbols& table() {
        static zanth::GameSymbols symbols{};
        return symbols;
    }
    static inline std::uint8_t* current = nullptr;
    std::uint8_t* memory_ = nullptr;
};

// The state counts are printed for each recording, while the trace needs the variable to be
// exactly "1": "10" and "true" do not switch it on.
TEST_F(RideWithGame, SamplesCountThePhysicsStatesAndTheTraceIsKeptOnlyForOne) {
    for (const char* trace : {"1", "10", "true"}) {
        SCOPED_TRACE(trace);
        // Set before the recording is armed. The three rounds give different results within one
        // process, so the value is not fixed at the first ride.
        setenv("ZANTH_RIDE_TRACE", trace, 1);
        ASSERT_TRUE(ride::start_record(path("traced.ride")));
        generation += 1;
        const std::string out = quiet([&] {
            // One sample is taken per read: two reads in state 2 and one in state 5 give "2:2
            // 5:1".
            set_state(2);
            read();
            read();
            set_state(5);
            read();
            ride::stop();
        });
        EXPECT_NE(out.find("[zanth] ride: physics state samples 2:2 5:1\n"), std::string::npos) << out;
        const bool traced = std::string(trace) == "1";
        EXPECT_EQ(out.find("[zanth] ride: trace reads=3 hash=") != std::string::npos, traced) << out;
        // Trace positions count from 0, so at=2 is the third read, the first one in state 5.
        EXPECT_EQ(out.find("trace at=2 state=5 run=4294967295 scale=65536 gfx=0") != std::string::npos, traced) << out;
    }
    // Pins the hash to the well-known FNV-1a value for a one-letter text, so trace hashes stay
    // comparable between builds.
    EXPECT_EQ(ride::fnv1a64("a"), 0xaf63dc4c8601ec8cull);
}

using RideStep = Ride;

// In step mode a ride ends at a course boundary. A stop or a new recording cannot cut it short,
// and quitting loses it.
TEST_F(RideStep, StepModeArmsRecordingsThatWriteAVersion3HeaderAtTheirCourseEnd) {
    const std::string file = path("stepped.ride");
    EXPECT_FALSE(ride::set_step("1/60"));
    EXPECT_EQ(ride::failure_reason(), "step-unsupported-value");
    ASSERT_TRUE(ride::set_step("1/30"));
    ASSERT_TRUE(ride::start_record(file));
    EXPECT_NE(ride::status_line().find(" step=1/30 "), std::string::npos);
    generation = 2;
    quiet([] { read({1, 0x8000, 0, 0}); });
    // Without step mode this call would save the running recording and arm the new one; here it is
    // refused until the recording has ended.
    EXPECT_FALSE(ride::start_record(path("other.ride")));
    EXPECT_EQ(ride::failure_reason(), "step-stop-and-drain-first");
    // Only marks the stop as pending. The file is written by the read that sees generation 3.
    ride::stop();
    EXPECT_NE(ride::status_line().find(" stop_pending=1 "), std::string::npos) << "a stop waits for the next step";
    generation = 3;
    quiet([] { read(); });
    // The version and code are blank because nothing in this test supplies them. The read that
    // ended the recording is not counted.
    EXPECT_EQ(text_of(file), "# zanth ride v3 zanth1 reads=1 start=run version= code= step=1/30 "
                             "timing=frame-time-v2\n8000 0 0 1\n");

    // A legacy file cannot be played in step mode; a recording running at quit is not written.
    const std::string legacy = path("legacy.ride");
    write_text(legacy, "0001 0 0\n");
    EXPECT_FALSE(ride::start_play(legacy));
    EXPECT_EQ(ride::failure_reason(), "step-with-legacy-file");
    // Removes the file written above, so that its absence at the end shows that quitting did not
    // write one.
    std::filesystem::remove(file);
    ASSERT_TRUE(ride::start_record(file));
    generation = 4;
    quiet([] { read(); });
    const std::string quit = quiet([] { ride::finish_at_quit(); });
    EXPECT_NE(quit.find("[zanth] ride: step-quit-before-drain (active v3 recording is not written)\n"),
              std::string::npos)
        << quit;
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(RideStep, WithTheTraceOnTheFirstTwentyReadsAndThePlaybackEndArePrinted) {
    setenv("ZANTH_RIDE_TRACE", "1", 1);
    // Switches step mode on and arms the recording in one call, and the mode stays on for the
    // playback below.
    ASSERT_TRUE(ride::start_record_stepped(path("traced-step.ride"), "1/30"));
    generation = 2;
    const std::string recorded = quiet([] {
        // Two more than the twenty that are printed, so the limit itself is tested.
        for (int i = 0; i < 22; ++i) read();
    });
    // Picks the lines of single reads out of everything printed, since start messages share the
    // same output.
    const auto step_lines = [](const std::string& out) {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("[zanth] ride: step input_event=")) lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> rec = step_lines(recorded);
    ASSERT_EQ(rec.size(), 20u) << recorded;
    EXPECT_EQ(rec.front(),
              "[zanth] ride: step input_event=1 writer_event=0 ordinal=1 mode=2 gen=2 body=00000000 eof=0");
    EXPECT_NE(rec.back().find(" ordinal=20 mode=2 "), std::string::npos) << rec.back();
    // Ends the recording, because step mode would refuse a new ride while it runs.
    generation = 3;
    quiet([] { read(); });

    const std::string file = path("traced-play.ride");
    write_text(file, "# zanth ride v3 zanth1 reads=1 start=course version=us11 code=zanth1 step=1/30 "
                     "timing=frame-time-v2\n8000 0 0 1\n");
    ASSERT_TRUE(ride::start_play(file)) << ride::failure_reason();
    generation = 4;
    // The file holds one read, so the first call plays it and the second finds the end, which
    // shows as eof=1.
    const std::vector<std::string> play = step_lines(quiet([] {
        read();
        read();
    }));
    ASSERT_EQ(play.size(), 2u);
    EXPECT_NE(play[0].find(" ordinal=1 mode=4 gen=4 body=00000000 eof=0"), std::string::npos) << play[0];
    EXPECT_NE(play[1].find(" ordinal=2 mode=4 gen=4 body=00000000 eof=1"), std::string::npos) << play[1];
    // Both reads were handled and printed, yet a failure reason is left behind, so the step lines
    // alone do not tell whether a step-mode ride succeeded.
    EXPECT_EQ(ride::failure_reason(), "step-missing-boundary-writer");
}

// The hook is called straight from the test, with a null memory pointer and a zeroed context. It
// returns 0 whether or not it ends a ride, so the outcome has to be read from the output and the
// status line.
TEST_F(RideStep, TheStepBeginHookEndsAnInstalledStepModeRide) {
    vexil_context ctx{};
    EXPECT_EQ(ride::zanth_ride_step_begin(nullptr, &ctx), 0) << "nothing installed: nothing happens";
    // Arming is enough to count as installed; no course start or read is needed before the hook
    // acts.
    ASSERT_TRUE(ride::start_record_stepped(path("profile.ride"), "1/30"));
    const std::string out = quiet([&] { EXPECT_EQ(ride::zanth_ride_step_begin(nullptr, &ctx), 0); });
    EXPECT_EQ(out, "[zanth] ride: step-invalid-profile\n");
    EXPECT_EQ(ride::failure_reason(), "step-invalid-profile");
    EXPECT_NE(ride::status_line().find("mode=off "), std::string::npos);
    // The hook also uninstalls step mode, so the end hook below finds nothing to do.
    EXPECT_NE(ride::status_line().find(" installed=0 "), std::string::npos);
    EXPECT_EQ(ride::zanth_ride_step_end(nullptr, &ctx), 0);
}

} // namespace ride_test
