// The game's reads: channel 1 as a mirror of channel 0 outside a 3D view, a second pad of its own,
// channels that never answer, scripted presses merged into channel 0, the stick as the D-pad on the
// name-entry screen, and the console's statistics line.
#include "host/stats.h"
#include "input/name_entry.h"
#include "input/pad_state.h"
#include "input/scripted_press.h"
#include "tests/input/pads_fixture.h"

namespace pad_state_test {

using zanth::input::get_pad_state;

struct Read {
    bool answered = false;
    std::uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
};

Read read(int channel) {
    Read r{};
    r.buttons = 0xFFFF;
    r.x = 5.0f;
    r.answered = get_pad_state(channel, r.buttons, r.x, r.y);
    return r;
}

bool in_view() {
    return true;
}

TEST_F(Pads, ChannelTwoMirrorsChannelOneOutsideAViewAndAnswersNothingInsideOne) {
    // Far from the other tests' ticks, so it acts only here.
    zanth::input::add_scripted_press(100.0, 1.0, 0x1000, 0.0f, -1.0f);
    vpad("attach");
    tick();
    vpad("button a 1");
    tick(100.5);
    const Read one = read(0);
    EXPECT_EQ(one.buttons, 0x8004 | 0x1000);
    EXPECT_EQ(one.y, -1.0f);
    const Read two = read(1);
    EXPECT_TRUE(two.answered);
    EXPECT_EQ(two.buttons, one.buttons);
    EXPECT_EQ(two.x, one.x);
    EXPECT_EQ(two.y, one.y);
    EXPECT_EQ(zanth::input::stats_line(),
              "in3d=0 in_control=0 b_dropped=0 cr_dropped=0 last=0x8004 last2=0x9004");
    EXPECT_FALSE(zanth::input::port_connected(1));

    zanth::input::set_view_predicate(&in_view);
    const Read hidden = read(1);
    EXPECT_FALSE(hidden.answered);
    EXPECT_EQ(hidden.buttons, 0);
    EXPECT_EQ(hidden.x, 0.0f);
    EXPECT_EQ(zanth::input::stats_line(),
              "in3d=1 in_control=0 b_dropped=0 cr_dropped=0 last=0x8004 last2=0x0000");
    for (int channel : {2, 3, -1}) {
        EXPECT_FALSE(read(channel).answered) << channel;
    }
    EXPECT_TRUE(zanth::input::port_connected(0));
    EXPECT_FALSE(zanth::input::port_connected(2));
    tick(); // the press is over
}

TEST_F(Pads, ASecondOpenControllerConnectsPortTwoBeforeItTakesIt) {
    zanth::input::set_view_predicate(&in_view);
    vpad("attach");
    vpad("attach", 1);
    tick();
    vpad("button b 1");
    tick();
    EXPECT_TRUE(zanth::input::port_connected(1)); // two are open, though only one has a port
    Read two = read(1);
    EXPECT_TRUE(two.answered);
    EXPECT_EQ(two.buttons, 0);
    vpad("button x 1", 1);
    vpad("axis leftx -32768", 1);
    tick();
    two = read(1);
    EXPECT_EQ(two.buttons, 0x0002); // c_left
    EXPECT_EQ(two.x, -1.0f);
    EXPECT_EQ(read(0).buttons, 0x4001); // b and c_right
}

TEST_F(Pads, OnTheNameEntryScreenTheStickPressesTheDpadUntilFiveFramesAfterTheLastNotice) {
    vpad("attach");
    tick();
    vpad("button start 1");
    tick();
    vpad("button start 0");
    vpad("axis leftx 32767");
    vpad("axis lefty -32768");
    tick();
    zanth::Stats& stats = zanth::stats();
    stats.game_frames.store(10);
    EXPECT_EQ(read(0).buttons, 0);
    testing::internal::CaptureStdout();
    zanth::input::note_name_entry();
    zanth::input::note_name_entry();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(
        printed.empty() ||
        printed ==
            "[zanth] name entry screen is running: the left stick / arrow keys act as the D-pad there\n");
    for (std::uint64_t frame = 10; frame <= 17; ++frame) {
        stats.game_frames.store(frame);
        const Read r = read(0);
        EXPECT_EQ(r.buttons, frame <= 15 ? 0x0900 : 0) << frame; // up and right
        EXPECT_EQ(r.y, 1.0f);
        EXPECT_EQ(read(1).buttons, r.buttons) << frame;
    }
    stats.game_frames.store(1000); // off the screen for the tests that follow
}

} // namespace pad_state_test
