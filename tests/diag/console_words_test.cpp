// The console's words as a script sees them: each line and the replies it gets at once.
#include "console_fixture.h"
#include "gfx/border_fill.h"
#include "input/cheats.h"
#include "input/pad_state.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ctl_test {
namespace console_words_test {

using testing::ElementsAre;
using testing::IsEmpty;

// One step of a script. Rows of a table run in order on one console, so a row may rely on what the
// rows before it set, and moving one can change the replies of others.
struct Row {
    // Only the pointer is kept, so a line that is put together at run time needs a string that
    // outlives the table.
    const char* line;
    // An empty list means that the line is taken without an immediate reply, as with a blank line
    // or an armed watch.
    std::vector<std::string> replies;
};

// Adds the table runner to the fixture. The console, its counters and the fake memory are new for
// each test, whereas settings held outside the fixture carry over within the process.
class ConsoleWords : public ConsoleTest {
protected:
    // Each line in turn, with the replies it gets.
    void expect(const std::vector<Row>& rows) {
        // A mismatch is reported with its line and the remaining rows still run, so one run shows
        // all the differences.
        for (const Row& row : rows) EXPECT_EQ(run(row.line), row.replies) << "line: " << row.line;
    }
};

TEST_F(ConsoleWords, AnswerAtOnceBeforeTheGameBootsAndWithoutAnEdition) {
    // Both the memory and the edition are absent here, as the fixture starts with its flags false.
    // Audio numbers are brought into range and not refused: 5000 becomes 1000 ms, -3 becomes 0 and
    // 300 becomes 256 frames. An unknown word after border or fog changes nothing and gets the
    // current state, so those rows depend on the ones before them.
    expect({
        {"", {}},
        {" \t ", {}},
        {"ping", {"ok ping"}},
        {"  ping extra words", {"ok ping"}},
        {"frobnicate 1 2", {"err frobnicate unknown command"}},
        {"cpu", {"err cpu only on macOS"}},
        {"version", {"err version none active"}},
        {"sym gQuorin", {"err sym unknown name or no version active: gQuorin"}},
        // "@Name" with no edition fails like a name that is not in the table, never as a number.
        {"peek @gQuorin", {"err peek unknown name @gQuorin"}},
        {"poke @gQuorin+4 1", {"err poke unknown name @gQuorin+4"}},
        {"watch @gQuorin 1", {"err watch unknown name @gQuorin"}},
        {"pressif @gQuorin 1 A", {"err pressif unknown name @gQuorin"}},
        // The address is fine, but there is no RDRAM before the game boots.
        {"peek 0x80000000", {"err peek bad address or no RDRAM yet"}},
        {"poke 0x80000000 5", {"err poke bad address or no RDRAM yet"}},
        {"ramsave /tmp/never-written", {"err ramsave usage: ramsave PATH (after boot)"}},
        // A watch arms without RDRAM; it fires once the game runs.
        {"watch 0x80000010 7", {}},
        {"watch 0x80000011 7", {"err watch usage: watch ADDR VALUE (aligned RDRAM address or @Name)"}},
        {"watch 0x80800000 7", {"err watch usage: watch ADDR VALUE (aligned RDRAM address or @Name)"}},
        {"watch 0x80000010", {"err watch usage: watch ADDR VALUE (aligned RDRAM address or @Name)"}},
        {"shot", {"err shot usage: shot PATH"}},
        {"dump", {"err dump usage: dump N DIR"}},
        {"dump 3", {"err dump usage: dump N DIR"}},
        {"wait zero", {"err wait bad number: zero"}},
        {"press", {"err press usage: press BUTTONS [HOLD [GAP]]"}},
        {"press A 0", {"err press usage: press BUTTONS [HOLD [GAP]]"}},
        {"press A 1 -1", {"err press usage: press BUTTONS [HOLD [GAP]]"}},
        {"pressat 100", {"err press usage: press BUTTONS [HOLD [GAP]]"}},
        {"pressif 0x80000010", {"err pressif usage: pressif ADDR GE BUTTONS [HOLD [GAP]]"}},
        {"pressif 0x80000012 1 A", {"err pressif usage: pressif ADDR GE BUTTONS [HOLD [GAP]]"}},
        {"pressif 0x80000010 1", {"err press usage: press BUTTONS [HOLD [GAP]]"}},
        {"audiostall 5000", {"ok audiostall ms=1000"}},
        {"audiostall -3", {"ok audiostall ms=0"}},
        {"audiogap 300", {"ok audiogap frames=256"}},
        // A number is read up to the first other character.
        {"audiostall 50ms", {"ok audiostall ms=50"}},
        {"audiogap 7frames", {"ok audiogap frames=7"}},
        // A count may be written in hexadecimal, as an address is.
        {"audiostall 0x20", {"ok audiostall ms=32"}},
        {"audiogap 0X10", {"ok audiogap frames=16"}},
        {"cull 1.25x", {"ok cull 1.250000"}},
        {"audiostall 0", {"ok audiostall ms=0"}},
        {"audiogap", {"ok audiogap frames=0"}},
        {"cull 1.5", {"ok cull 1.500000"}},
        {"cull", {"ok cull 1.000000"}},
        {"cull wide", {"err cull bad number: wide"}},
        {"border fill",
         {"ok border crop=1 crop_tasks=0 crop_scissors=0 crop_fills=0 crop_bands=0 crop_clips=0 "
          "crop_halves=0"}},
        {"border sideways",
         {"ok border crop=1 crop_tasks=0 crop_scissors=0 crop_fills=0 crop_bands=0 "
          "crop_clips=0 crop_halves=0"}},
        {"fog soft 0.5",
         {"ok fog fog=soft start=0.50 tasks=0 found=0 edits=0 dirty=0 outstanding=0 walks=0 last: "}},
        {"fog thick",
         {"ok fog fog=soft start=0.50 tasks=0 found=0 edits=0 dirty=0 outstanding=0 walks=0 last: "}},
    });
    // The console writes these values into the shared counters. The last audio rows set both to 0,
    // so the earlier stalls and gaps must be gone from there too.
    EXPECT_EQ(stats_.audio_gap_frames.load(), 0u);
    EXPECT_EQ(stats_.audio_stall_ms.load(), 0u);
}

TEST_F(ConsoleWords, ReadAndWriteTheGameMemoryOnceItBoots) {
    // The two flags are separate: peek and poke need the memory, while version, sym and names
    // written with @ need the edition.
    booted_ = true;
    edition_active_ = true;
    word(0x80100000) = 0xCAFEF00D;
    word(0x80100004) = 0x12345678;
    // These are the last two words of the 8 MiB, which end at 0x80800000. The peeks near the end
    // must show them and stop there.
    word(0x807FFFF8) = 1;
    word(0x807FFFFC) = 2;
    // The order matters, as the later peek of three words reads what the pokes left: the refused
    // value did not touch the first word, a poke without a value wrote 0 to the second, and the
    // third got 0x10. 2148532224 is 0x80100000 in decimal. 0x1080100000 has the same low 32 bits
    // but is refused, so an address is not cut down to fit. @Course_Stride is a known name, but
    // its value 0x34 lies outside RDRAM.
    expect({
        {"version", {"ok version id=demo-us-1.1 class=us11 game_id=zanth1.demo.us11 tv=1"}},
        {"sym gQuorin", {"ok sym gQuorin=0x80100000"}},
        {"sym @gQuorin", {"err sym unknown name or no version active: @gQuorin"}},
        {"peek 0x80100000", {"ok peek 0x80100000 CAFEF00D"}},
        {"peek 2148532224 2", {"ok peek 2148532224 CAFEF00D 12345678"}},
        {"peek @gQuorin+0x4", {"ok peek @gQuorin+0x4 12345678"}},
        // From eight bytes below the end only two words are left.
        {"peek @gFrameIndex 5", {"ok peek @gFrameIndex 00000001 00000002"}},
        {"peek 0x80100000 0", {"ok peek 0x80100000 CAFEF00D"}},
        {"peek 0x80100000 many", {"err peek bad number: many"}},
        {"peek 0x80100000 2words", {"ok peek 0x80100000 CAFEF00D 12345678"}},
        {"peek 0x80100000 0X2", {"ok peek 0x80100000 CAFEF00D 12345678"}},
        {"peek 0x807FFFC0 0x10",
         {"ok peek 0x807FFFC0 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
          "00000000 00000000 00000000 00000000 00000000 00000000 00000001 00000002"}},
        {"peek 0x80100002", {"err peek bad address or no RDRAM yet"}},
        {"peek 0x7FFFFFFC", {"err peek bad address or no RDRAM yet"}},
        {"peek 0x1080100000", {"err peek bad address or no RDRAM yet"}},
        {"peek @Course_Stride", {"err peek bad address or no RDRAM yet"}},
        {"peek", {"err peek bad address or no RDRAM yet"}},
        {"poke 0x80100004", {"ok poke 0x80100004"}},
        {"poke @gQuorin+8 0x10", {"ok poke @gQuorin+8"}},
        {"poke 0x80100000 0x100000000", {"err poke bad number: 0x100000000"}},
        {"peek 0x80100000 3", {"ok peek 0x80100000 CAFEF00D 00000000 00000010"}},
        // A watch takes no offset: "gQuorin+8" is no name.
        {"watch @gQuorin+8 16", {"err watch unknown name @gQuorin+8"}},
    });
    const std::vector<std::string> peek = run("peek 0x80000000 1000");
    ASSERT_EQ(peek.size(), 1u);
    // The reply has one space after ok, one after peek and one before each word, so 256 words make
    // 258 spaces.
    EXPECT_EQ(std::count(peek[0].begin(), peek[0].end(), ' '), 2 + 256) << "a count is limited to 256 words";
}

TEST_F(ConsoleWords, RamsaveWritesTheWholeRdramAsItIsHeld) {
    booted_ = true;
    stats_.game_frames = 42;
    // The factor is odd, so no two words get the same value, and a word that is moved, missing or
    // written in another byte order shows up in the comparison.
    for (std::uint32_t i = 0; i < memory_.size(); ++i) memory_[i] = i * 2654435761u;
    const std::string path = testing::TempDir() + "ctl ram image.bin";
    EXPECT_THAT(run("ramsave " + path), ElementsAre("ok ramsave frame=42 path=" + path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The size has to match before the comparison, which would otherwise read past the end of a
    // file that came out short.
    ASSERT_EQ(bytes.size(), 8u * 1024 * 1024);
    EXPECT_EQ(std::memcmp(bytes.data(), memory_.data(), bytes.size()), 0);
    std::remove(path.c_str());

    // The folder does not exist, and unlike dump, ramsave does not create it.
    const std::string blocked = testing::TempDir() + "ctl-no-such-folder/ram.bin";
    EXPECT_THAT(run("ramsave " + blocked), ElementsAre("err ramsave cannot open " + blocked));
}

TEST_F(ConsoleWords, TwoAudioRequestsInARowReportSilenceTheSecondTime) {
    // The mean square is 16384 * 16384, so the RMS is 16384. Against a full scale of 32768 that is
    // 0.5, and 20 * log10(0.5) gives -6.0 dBFS.
    stats_.audio_sum_squares = 4ull * 16384 * 16384; // four samples at half scale
    stats_.audio_samples = 4;
    stats_.ctl_audio_peak = 16384;
    stats_.nonsilent_buffers = 1;
    stats_.edge_step = 7;
    EXPECT_THAT(run("audio"), ElementsAre("ok audio samples=4 rms_dbfs=-6.0 peak=16384 nonsilent_buffers=1 "
                                          "underruns=0 starved_frames=0 edge_step=7 edge_raw=0 device=0"));
    // The first request took the sums, the peak and the edge step and set them back to 0, so each
    // reply covers only the time since the last one. With no samples there is no level to compute,
    // and -120.0 is reported.
    EXPECT_THAT(run("audio"), ElementsAre("ok audio samples=0 rms_dbfs=-120.0 peak=0 nonsilent_buffers=0 "
                                          "underruns=0 starved_frames=0 edge_step=0 edge_raw=0 device=0"));
}

TEST_F(ConsoleWords, StatsReportTheCountersAndTheTimeSinceStart) {
    // The border setting lives outside the fixture, and another test in the same process may have
    // turned it on. crop=0 below depends on this line.
    zanth::dledit::set_border_fill(false);
    // The clock already stood at 1 s when the console was made. It now reads 3.5 s, and t=2.50
    // shows that time is counted from the console's start.
    now_ns_ += 2'500'000'000;
    // Each counter gets a value of its own, so two fields that were swapped in the reply would be
    // noticed.
    stats_.game_frames = 3;
    stats_.input_reads = 4;
    stats_.gfx_tasks = 5;
    stats_.audio_tasks = 6;
    stats_.skipped_presents = 7;
    stats_.erz = 8;
    stats_.raw_dma = 9;
    EXPECT_THAT(run("stats"),
                ElementsAre("ok stats t=2.50 frames=3 polls=4 gfx=5 audio_tasks=6 skipped_presents=7 "
                            "erz=8 raw_dma=9 ring_clear=0 edge_fix=0 crop=0 crop_tasks=0 "
                            "crop_scissors=0 crop_fills=0 crop_bands=0 crop_clips=0 crop_halves=0"));
}

TEST_F(ConsoleWords, CheatsListOnlyWhatThisGameHas) {
    // The list has a fixed order: slow_motion is turned on first but printed after unlock_levels.
    // A value of 2 counts as on, while -1 and a missing value are refused with the same text as an
    // unknown key. A refused line leaves the list as it was, which the rows after it show.
    expect({
        {"cheat", {"ok cheat on=none"}},
        {"cheat slow_motion 1", {"ok cheat on=slow_motion"}},
        {"cheat unlock_levels 2", {"ok cheat on=unlock_levels,slow_motion"}},
        {"cheat always_special 1", {"err cheat unknown or not in this game: always_special (cheat KEY 0|1)"}},
        {"cheat turbo 1", {"err cheat unknown or not in this game: turbo (cheat KEY 0|1)"}},
        {"cheat slow_motion", {"err cheat unknown or not in this game: slow_motion (cheat KEY 0|1)"}},
        {"cheat slow_motion -1", {"err cheat unknown or not in this game: slow_motion (cheat KEY 0|1)"}},
        {"cheat slow_motion 0", {"ok cheat on=unlock_levels"}},
        {"cheat slow_motion 0x1", {"ok cheat on=unlock_levels,slow_motion"}},
        {"cheat slow_motion 0", {"ok cheat on=unlock_levels"}},
        {"cheat", {"ok cheat on=unlock_levels"}},
    });
    EXPECT_FALSE(zanth::cheats::is_on(4));
}

TEST_F(ConsoleWords, RideAnswersItsUsageItsRefusalsAndItsStatus) {
    const std::string usage =
        "err ride usage: ride [rec FILE | rec-step 1/30 FILE | play FILE | stop | hold 0|1]";
    // Builds the whole status line from the four fields that change in this test. The others keep
    // their starting values, since no controller read takes place.
    const auto status = [](const std::string& mode, const std::string& hold, const std::string& request,
                           const std::string& path) {
        return "ok ride mode=" + mode + " reads=0 next=0 done=0 course_gen=0 error=none start=course hold=" + hold +
               " step=legacy step_gen=0 step_body=00000000 step_writers=0 step_restores=0 step_tick_writes=0 "
               "installed=0 draining=0 stop_pending=0 writer_events=0 input_events=0 request=" +
               request + " path=" + path;
    };
    // Nothing is expected at this path, so playing it must fail. Its space also checks that the
    // rest of the line is taken as one file name.
    const std::string missing = (std::filesystem::path(testing::TempDir()) / "no such ride").string();
    // The two lines are kept in named strings because the table stores only pointers to their
    // text.
    const std::string record = "ride rec " + missing, play = "ride play " + missing;
    // The rows follow one state through. Recording is armed although its file does not exist yet.
    // The failed play leaves that mode alone but is remembered as request=input-file. Stop turns
    // the mode off, while the hold, the last request and the path remain.
    expect({
        {"ride", {status("off", "off", "none", "")}},
        {"ride rec", {usage}},
        {"ride play", {usage}},
        {"ride hold 2", {usage}},
        {"ride fly", {usage}},
        {"ride rec-step 1/30", {"err ride usage: ride rec-step 1/30 FILE"}},
        {"ride rec-step 1/60 run.ride", {"err ride step-unsupported-value"}},
        {record.c_str(), {status("rec-armed", "off", "none", missing)}},
        {play.c_str(), {"err ride can't read " + missing + " (input-file)"}},
        {"ride hold 1", {status("rec-armed", "armed", "input-file", missing)}},
        {"ride stop", {status("off", "armed", "input-file", missing)}},
    });
}

TEST_F(ConsoleWords, MainThreadWordsAreAnsweredOnTheNextTickInArrivalOrder) {
    // The three other words only join a queue, while ping is answered at once and so overtakes the
    // two given before it.
    expect({{"loadrom game.z64", {}}, {"ports", {}}, {"ping", {"ok ping"}}, {"ui bindstatus", {}}});
    // Stands for one tick of the main thread, which works through everything queued so far. A word
    // that fails, as loadrom does here, does not stop those behind it.
    console_.run_main_thread_work();
    EXPECT_THAT(take_replies(), ElementsAre("err loadrom: no launcher in this build",
                                            "ok ports n=0 p1=- p2=-",
                                            "ok ui bindstatus -"));
    // A second tick finds the queue empty, so no word is answered twice.
    console_.run_main_thread_work();
    EXPECT_THAT(take_replies(), IsEmpty());
}

TEST_F(ConsoleWords, InputstateAnswersAtOnceWithTheInputsLine) {
    // The expected text comes from the same function that describes the input, so a change in its
    // fields needs no change here.
    EXPECT_THAT(run("inputstate"), ElementsAre("ok inputstate " + zanth::input::stats_line()));
}

TEST_F(ConsoleWords, QuitAndCrashAnswerFirst) {
    EXPECT_THAT(run("quit"), ElementsAre("ok quit"));
    // Quit only sets a flag that others ask for. The console goes on taking lines, which is why
    // crash can be tested right after it.
    EXPECT_TRUE(console_.quit_requested());

    EXPECT_THAT(run("crash"), ElementsAre("ok crash"));
    // The delay lets the reply go out before the process would die.
    EXPECT_EQ(crashes_, 0) << "the crash comes with the next controller read";
    // The hook on this read calls the crash callback, which in the fixture only counts, so the
    // test itself survives.
    read_pad();
    EXPECT_EQ(crashes_, 1);
}

} // namespace console_words_test
} // namespace ctl_test
