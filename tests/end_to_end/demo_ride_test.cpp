// Rides on the demo, driven through the control console as a script would: a recording made while the
// console presses a virtual pad's buttons through the first course, then played back with no input at
// all; the game's own hash of the course's first controller reads is the same in both runs.
#include "demo_console.h"
#include "demo_course_record.h"
#include "demo_library.h"
#include "demo_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace demo_ride_test {

namespace fs = std::filesystem;
using demo_test::Console;
using demo_test::course_when;
using demo_test::demo_rom;
using demo_test::DemoRun;

// The game has run `frames` frames of the world.
std::optional<DemoCourse> after_frames(Console& console, unsigned frames) {
    return course_when(console, [frames](const DemoCourse& c) { return c.frames >= frames; });
}

bool first_reads_hashed(const DemoCourse& c) {
    return c.read_course[1] == 1 && c.read_count[1] == DEMO_COURSE_READS;
}

TEST_F(DemoRun, ARideRecordedWhileTheConsolePressesButtonsPlaysTheSameReadsBack) {
    const fs::path settings = temp_.path() / "settings";
    const std::string ride = (temp_.path() / "first-course.ride").string();
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    const auto words = [&](const char* option) {
        return std::vector<std::string>{"--config",    settings.string(), "--no-ui", "--control", "--no-keyboard",
                                        "--rom",       demo_rom.string(), option,    ride};
    };
    const std::map<std::string, std::string> environment{{"ZANTH_UI", ""}};

    Console recording(ZANTH_PROGRAM, words("--ride-record"), environment);
    ASSERT_EQ(recording.reply("ok ready"), "ok ready");
    recording.send("vpad attach");
    recording.reply("ok vpad attach");
    ASSERT_TRUE(demo_test::watch_course(recording, 1));
    // A step-mode recording is refused while the game runs, and the recording goes on.
    recording.send("ride rec-step 1/30 " + ride + ".v3");
    EXPECT_EQ(recording.reply("err ride"), "err ride step-present-body-arm");
    recording.send("ride");
    EXPECT_TRUE(recording.reply("ok ride").starts_with("ok ride mode=rec ")) << "the recording goes on";
    unsigned frame = demo_test::course_record(recording).value_or(DemoCourse{}).frames;
    for (const char* button : {"a", "b", "start"}) {
        recording.send(std::string("vpad button ") + button + " 1");
        recording.reply("ok vpad button");
        frame += 10;
        ASSERT_TRUE(after_frames(recording, frame).has_value());
        recording.send(std::string("vpad button ") + button + " 0");
        recording.reply("ok vpad button");
        frame += 10;
        ASSERT_TRUE(after_frames(recording, frame).has_value());
    }
    recording.send("vpad axis leftx 16000");
    recording.reply("ok vpad axis");
    const std::optional<DemoCourse> recorded = course_when(recording, &first_reads_hashed);
    ASSERT_TRUE(recorded.has_value());
    recording.send("ride stop");
    EXPECT_TRUE(recording.reply("ok ride").starts_with("ok ride mode=off ")) << "the recording is written";
    recording.send("quit");
    const zanth_test::ProgramRun recorded_run = recording.wait();
    EXPECT_EQ(recorded_run.status, 0) << recorded_run.err;
    EXPECT_NE(recorded_run.out.find("[zanth] ride: recording from course start 1 (course boundary)\n"),
              std::string::npos)
        << recorded_run.out;
    const std::size_t written = recorded_run.out.find("[zanth] ride: recorded ");
    ASSERT_NE(written, std::string::npos) << recorded_run.out;
    const std::size_t reads = std::stoul(recorded_run.out.substr(written + 23));
    EXPECT_GE(reads, DEMO_COURSE_READS);
    EXPECT_NE(recorded_run.out.find(" reads to " + ride + " (stopped)\n", written), std::string::npos);

    Console playing(ZANTH_PROGRAM, words("--ride-play"), environment);
    ASSERT_EQ(playing.reply("ok ready"), "ok ready");
    ASSERT_TRUE(demo_test::watch_course(playing, 1));
    const std::optional<DemoCourse> played = course_when(playing, &first_reads_hashed);
    ASSERT_TRUE(played.has_value());
    EXPECT_EQ(played->read_hash[1], recorded->read_hash[1]);
    EXPECT_EQ(played->read_count[1], recorded->read_count[1]);
    // The ride ends inside the first course, and the reads after it are live again.
    ASSERT_TRUE(after_frames(playing, static_cast<unsigned>(reads) + 10).has_value());
    playing.send("ride");
    EXPECT_TRUE(playing.reply("ok ride").starts_with("ok ride mode=off reads=" + std::to_string(reads) + " next=" +
                                                     std::to_string(reads) + " done=1 "));
    playing.send("quit");
    const zanth_test::ProgramRun played_run = playing.wait();
    EXPECT_EQ(played_run.status, 0) << played_run.err;
    const std::string total = std::to_string(reads);
    EXPECT_NE(played_run.out.find("[zanth] ride: playing " + total + " reads from course start 1 (course boundary)\n"),
              std::string::npos)
        << played_run.out;
    EXPECT_NE(played_run.out.find("[zanth] ride: played " + total + " of " + total + " reads (the end of the ride)\n"),
              std::string::npos)
        << played_run.out;
}

} // namespace demo_ride_test
