#include "runtime/gameplay_hooks.h"

#include "runtime/guest_memory.h"
#include "runtime/host_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace gameplay_hooks_test {

using vexil::guest::read_u32;
using vexil::guest::write_u32;

constexpr std::uint32_t loader = 0x8010'0000u;
constexpr std::uint32_t song_start = 0x8020'0000u;
constexpr std::uint32_t song_length = 0x1000;
constexpr std::uint32_t channel_array = 0x8030'0000u;
constexpr std::uint32_t stride = 0x130;

// Guest memory laid out like the game's song loader record, its channel table and the two
// variables of the memory-expansion notice, with a game-address table that points at them.
class GameplayHooks : public ::testing::Test {
protected:
    void SetUp() override {
        rdram = vexil::reserve_guest_memory();
        ASSERT_NE(rdram, nullptr);
        table.gMsgLine0 = 0x8040'0000u;
        table.gMsgState = 0x8040'0004u;
        table.gTextExpansionFound = 0x8050'1000u;
        table.gTextExpansionNotFound = 0x8050'2000u;
        table.gMusNumChannels = 0x8040'0010u;
        table.gMusChannels = 0x8040'0014u;
        write_u32(rdram, loader + 0x54, song_start);
        write_u32(rdram, loader + 0x5C, song_length);
        write_u32(rdram, table.gMusChannels, channel_array);
    }
    void TearDown() override {
        if (rdram != nullptr) {
            EXPECT_TRUE(vexil::release_guest_memory(rdram));
        }
    }
    std::uint32_t channel(int k) const { return channel_array + k * stride; }
    // Channel k reads at `address` with fade count `fade`.
    void set_channel(int k, std::uint32_t address, std::int32_t fade) {
        write_u32(rdram, channel(k) + 4, address);
        write_u32(rdram, channel(k) + 0x10, static_cast<std::uint32_t>(fade));
        write_u32(rdram, channel(k) + 0x3C, 0x1234);
    }
    // Four channels: two inside the buffer (one fading), one at its very end, one idle.
    void four_channels() {
        write_u32(rdram, table.gMusNumChannels, 4);
        set_channel(0, song_start + 0x10, 5);
        set_channel(1, song_start + song_length - 1, 0);
        set_channel(2, song_start + song_length, 7);
        set_channel(3, 0, 3);
    }

    std::uint8_t* rdram = nullptr;
    zanth::GameSymbols table{};
};

TEST_F(GameplayHooks, TheGuardStopsTheChannelsStillReadingTheSongBuffer) {
    four_channels();
    EXPECT_EQ(zanth::music::guard_song_load(rdram, table, loader, 12, true),
              "[zanth] music: song 12 loads over 2 channel(s) still reading the buffer (1 fading): stopped "
              "without further events\n");
    for (int k : {0, 1}) {
        EXPECT_EQ(read_u32(rdram, channel(k) + 0x10), 0u);
        EXPECT_EQ(read_u32(rdram, channel(k) + 0x3C), 0xFFFF'FFFFu);
    }
    // The channel at the buffer's end and the idle one are left alone.
    EXPECT_EQ(read_u32(rdram, channel(2) + 0x10), 7u);
    EXPECT_EQ(read_u32(rdram, channel(3) + 0x3C), 0x1234u);
}

TEST_F(GameplayHooks, WithTheGuardOffTheLoadIsOnlyReported) {
    four_channels();
    EXPECT_EQ(zanth::music::guard_song_load(rdram, table, loader, 3, false),
              "[zanth] music: song 3 loads over 2 channel(s) still reading the buffer (1 fading) "
              "(ZANTH_MUSIC_GUARD=0: left as they are)\n");
    EXPECT_EQ(read_u32(rdram, channel(0) + 0x10), 5u);
    EXPECT_EQ(read_u32(rdram, channel(0) + 0x3C), 0x1234u);
}

TEST_F(GameplayHooks, ALoadOverNoChannelIsPlainAndBadTablesStaySilent) {
    write_u32(rdram, table.gMusNumChannels, 1);
    set_channel(0, song_start - 4, 1);
    EXPECT_EQ(zanth::music::guard_song_load(rdram, table, loader, 9, true), "[zanth] music: song 9 loads\n");

    for (std::uint32_t count : {0u, 65u}) {
        write_u32(rdram, table.gMusNumChannels, count);
        EXPECT_EQ(zanth::music::guard_song_load(rdram, table, loader, 9, true), "") << count;
    }
    write_u32(rdram, table.gMusNumChannels, 1);
    EXPECT_EQ(zanth::music::guard_song_load(rdram, table, 0x8080'0000u, 9, true), "");
    write_u32(rdram, loader + 0x54, 0x1000);
    EXPECT_EQ(zanth::music::guard_song_load(rdram, table, loader, 9, true), "");
    write_u32(rdram, loader + 0x54, song_start);
    write_u32(rdram, table.gMusChannels, 0xA000'0000u);
    EXPECT_EQ(zanth::music::guard_song_load(rdram, table, loader, 9, true), "");
}

TEST_F(GameplayHooks, TheLogoSkipActsEveryTimeAndSaysSoOnce) {
    zanth::skip_intro::SkipIntro skip;
    EXPECT_FALSE(skip.logos(false, 1));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(skip.logos(true, 42));
    EXPECT_TRUE(skip.logos(true, 43));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[zanth] skip intro: legal screen + logos skipped (frame 42)\n");
}

TEST_F(GameplayHooks, TheNoticeHoldsBForTwoReadsOutOfEveryEight) {
    zanth::skip_intro::SkipIntro skip;
    write_u32(rdram, table.gMsgState, 1);
    write_u32(rdram, table.gMsgLine0, table.gTextExpansionNotFound);
    testing::internal::CaptureStdout();
    std::string held;
    for (int read = 0; read < 16; ++read) {
        skip.notice(rdram, table, true, 7); // the notice stays up: the game asks every frame
        std::uint16_t buttons = 0x0001;
        skip.apply_pending_press(buttons);
        EXPECT_EQ(buttons & 0x0001, 0x0001);
        held += (buttons & 0x4000) != 0 ? 'B' : '.';
    }
    EXPECT_EQ(held, "BB......BB......");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[zanth] skip intro: pressing B on the Expansion Pak notice (frame 7)\n");
}

TEST_F(GameplayHooks, NoPressWithoutTheNoticeOrWithSkippingOff) {
    zanth::skip_intro::SkipIntro skip;
    auto pressed = [&] {
        std::uint16_t buttons = 0;
        skip.apply_pending_press(buttons);
        return buttons != 0;
    };
    write_u32(rdram, table.gMsgLine0, table.gTextExpansionFound);
    skip.notice(rdram, table, true, 0); // the state word is 0
    EXPECT_FALSE(pressed());
    write_u32(rdram, table.gMsgState, 1);
    skip.notice(rdram, table, false, 0);
    EXPECT_FALSE(pressed());
    write_u32(rdram, table.gMsgLine0, table.gTextExpansionFound + 4);
    skip.notice(rdram, table, true, 0);
    EXPECT_FALSE(pressed());
}

TEST_F(GameplayHooks, TheHooksAreBoundInTheHostTable) {
    for (std::size_t entry : {79u, 83u, 91u, 92u}) EXPECT_TRUE(vexil::host_function_bound(entry)) << entry;
}

} // namespace gameplay_hooks_test
