/*
 * Checks the decisions of the main loop and the text it reports: when the game starts, when the
 * run ends and with which status, where events go, and how counters become status lines,
 * performance lines and the window title. Times are passed in as arguments, so no test has to wait
 * for a clock. Only the event test touches SDL's joystick system, and it shuts that down again.
 */
#include "app/main_loop.h"
#include "app/status_lines.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace main_loop_test {

// The half-second limit is inclusive, and the second argument says whether the game has already
// started.
TEST(MainLoop, TheGameStartsOnTheFirstTickFromHalfASecondOnAndOnlyOnce) {
    EXPECT_FALSE(zanth::game_start_due(0.0, false));
    EXPECT_FALSE(zanth::game_start_due(0.499, false));
    EXPECT_TRUE(zanth::game_start_due(0.5, false));
    EXPECT_TRUE(zanth::game_start_due(7.3, false)); // however few ticks came before
    EXPECT_FALSE(zanth::game_start_due(7.3, true));
}

// Each row gives the time, the limit, the two quit flags and the expected answer. A limit of 0
// means none, so 100 seconds without a quit goes on; reaching the limit exactly ends the run, and
// either flag ends it early.
TEST(MainLoop, TheRunEndsAtItsTimeLimitOnAClosedWindowOrAConsoleQuit) {
    struct Case {
        double t, seconds;
        bool quit, console;
        bool over;
    } cases[] = {
        {2.9, 3.0, false, false, false}, {3.0, 3.0, false, false, true}, {100.0, 0.0, false, false, false},
        {0.1, 0.0, true, false, true},   {0.1, 5.0, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zanth::run_over(c.t, c.seconds, c.quit, c.console), c.over) << c.t << " " << c.seconds;
    }
    // The argument is a count: zero gives the failing status 1, and a count of one gives 0.
    EXPECT_EQ(zanth::end_status(0), 1);
    EXPECT_EQ(zanth::end_status(1), 0);
}

TEST(MainLoop, AltReturnSwitchesFullScreenOnceAndNoPadsAdmitsOnlyVirtualControllers) {
    using zanth::EventRoute;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.mod = KMOD_LALT;
    EXPECT_EQ(zanth::route_event(key, false), EventRoute::toggle_fullscreen);
    // A held key sends repeats; if those also switched, full screen would flip back and forth
    // until release.
    key.key.repeat = 1;
    EXPECT_EQ(zanth::route_event(key, false), EventRoute::menus);
    key.key.repeat = 0;
    key.key.keysym.mod = KMOD_NONE;
    EXPECT_EQ(zanth::route_event(key, false), EventRoute::menus);

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // A virtual controller with 2 axes, 4 buttons and no hats, so the test needs no hardware.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    // Controller button events carry the instance id, which is not the device index that attaching
    // returned.
    button.cbutton.which = SDL_JoystickGetDeviceInstanceID(device);
    EXPECT_EQ(zanth::route_event(button, true), EventRoute::menus);
    button.cbutton.which = 4711; // no such controller: a physical one that has gone
    EXPECT_EQ(zanth::route_event(button, true), EventRoute::drop);
    // With the flag off, even an unknown id goes to the menus.
    EXPECT_EQ(zanth::route_event(button, false), EventRoute::menus);
    button.cbutton.which = -1;
    EXPECT_EQ(zanth::route_event(button, true), EventRoute::drop);
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// The counters all have different values, so two that were swapped in the line would show. 5000
// bytes print as 4 KiB because the division by 1024 drops the remainder, and 3.04 seconds are
// rounded to 3.0.
TEST(StatusLines, TheStatusLineNamesEveryCounterInItsPlace) {
    zanth::Stats stats;
    stats.vi = 10;
    stats.gfx_tasks = 11;
    stats.audio_tasks = 12;
    stats.dummy = 13;
    stats.pio = 14;
    stats.erz = 15;
    stats.erz_errors = 1;
    stats.raw_dma = 16;
    stats.raw_dma_bytes = 5000;
    stats.input_reads = 20;
    stats.input_active = 3;
    EXPECT_EQ(zanth::status_line("quit", 3.04, stats, 2),
              "[zanth] quit t=3.0s presented=10 gfx_tasks=11 audio_tasks=12 dummy=13 pio=14 erz=15(err 1) "
              "raw_dma=16 (4 KiB) input=3/20 entry=2\n");
}

TEST(StatusLines, PerfLinesMeasureSinceThePreviousLineAndTakeTheMaxima) {
    zanth::Stats stats;
    zanth::PerfLines lines;
    stats.gfx_tasks = 60;
    // 120,000 microseconds over 60 tasks make the average of 2.00 ms expected below; the maximum
    // of 4,500 prints as 4.50.
    stats.send_dl_us = 120'000;
    stats.send_dl_max_us = 4'500;
    stats.vi = 30;
    stats.game_frames = 30;
    stats.audio_frames = 48'000;
    stats.audio_peak = 900;
    stats.fifo_full = 2;
    EXPECT_EQ(
        lines.take(1.0, stats),
        "[zanth] audio t=1.0s frames/s=48000 nonsilent_buffers=0 peak=900 queued=0 fifo_full=2 "
        "ucode_errors=0 underruns=0 starved_frames=0\n"
        "[zanth] perf t=1.0s skipped_presents=0 fps=30.0 presented/s=0.0 window/s=0.0 presented_total=0 "
        "present_dumps=0 gfx/s=60.0 audio/s=0.0 vi/s=30.0 send_dl avg 2.00 ms max 4.50 | update_screen "
        "avg 0.00 ms max 0.00\n");
    // Taking a line clears the maxima and the full-queue count, so the next line reports only its
    // own interval.
    EXPECT_EQ(stats.send_dl_max_us.load(), 0u);
    EXPECT_EQ(stats.audio_peak.load(), 0u);
    EXPECT_EQ(stats.fifo_full.load(), 0u);

    // No time passed: nothing. Half a second without a task: rates of 0 and no average.
    EXPECT_EQ(lines.take(1.0, stats), "");
    const std::string next = lines.take(1.5, stats);
    // The task total is still 60, so the difference since the last line is 0, and the average must
    // not divide by it.
    EXPECT_NE(next.find("gfx/s=0.0 "), std::string::npos) << next;
    EXPECT_NE(next.find("send_dl avg 0.00 ms max 0.00"), std::string::npos) << next;
    EXPECT_NE(next.find("frames/s=0 "), std::string::npos) << next;
}

TEST(FpsTitle, RatesAppearAfterHalfASecondAndThePlainTitleReturnsWhenSwitchedOff) {
    zanth::FpsTitle fps;
    // Ticks take nanoseconds; this is one millisecond.
    constexpr std::int64_t ms = 1'000'000;
    EXPECT_FALSE(fps.tick(1000 * ms, true, 0, 0).title); // the first sample
    EXPECT_FALSE(fps.tick(1400 * ms, true, 20, 10).title);
    // 500 ms after the first sample the counts have grown by 30 and 15, which makes 60 and 30 per
    // second.
    zanth::FpsTitle::Change change = fps.tick(1500 * ms, true, 30, 15);
    ASSERT_TRUE(change.title);
    EXPECT_EQ(*change.title, "Orlavel (N64 vexil)  -  60 FPS  |  Game 30");
    ASSERT_TRUE(change.text);
    EXPECT_EQ(*change.text, "60 FPS  |  Game 30");

    change = fps.tick(2000 * ms, true, 60, 30); // the same rates: a title, no new text
    EXPECT_TRUE(change.title);
    EXPECT_FALSE(change.text);

    // Switching off restores the plain title at once, without waiting for the half second, and
    // only once.
    change = fps.tick(2001 * ms, false, 60, 30);
    ASSERT_TRUE(change.title);
    EXPECT_EQ(*change.title, "Orlavel (N64 vexil)");
    EXPECT_FALSE(fps.tick(2002 * ms, false, 60, 30).title);

    // Switched on again: a fresh sample, the first rate only half a second later.
    EXPECT_FALSE(fps.tick(3000 * ms, true, 100, 50).title);
    // Measured from the new sample at 3000 ms, this is 400 ms and too early; the old sample at
    // 2000 ms would already be due.
    EXPECT_FALSE(fps.tick(3400 * ms, true, 100, 50).title);
    EXPECT_TRUE(fps.tick(3500 * ms, true, 100, 50).title);
}

} // namespace main_loop_test
