/*
 * Checks how queued frames become output samples, with no device or clock: a test appends
 * interleaved frames to a ring, plays a chosen number of them and compares the result value by
 * value. The ring carries its state from one play call to the next, so the order of append and
 * play decides whether frames fade in, continue at full level or fade out. Most samples are
 * constant, which makes the expected fade at any frame plain arithmetic.
 */
#include "runtime/audio_playback.h"
#include "runtime/audio_ring.h"
#include "runtime/audio_volume.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace audio_playback_test {

using zanth::audio::PlaybackOptions;
using zanth::audio::RingState;

std::vector<std::int16_t> constant_frames(std::size_t frames, std::int16_t left, std::int16_t right) {
    std::vector<std::int16_t> samples;
    for (std::size_t k = 0; k < frames; ++k) {
        samples.push_back(left);
        samples.push_back(right);
    }
    return samples;
}

struct Played {
    std::vector<std::int16_t> out;
    zanth::audio::PlaybackResult result;
};

Played play(RingState& ring, std::size_t frames, const PlaybackOptions& options = {}) {
    Played played;
    // Filled with a value the tests don't expect, so a frame that playback left unwritten can't
    // pass for silence.
    played.out.assign(2 * frames, 0x7777);
    played.result = zanth::audio::play_frames(ring, played.out.data(), frames, options);
    return played;
}

TEST(AudioVolume, WeightsTruncateTowardZero) {
    EXPECT_EQ(zanth::audio::volume_weight(1.0f), 256);
    EXPECT_EQ(zanth::audio::volume_weight(0.5f), 128);
    EXPECT_EQ(zanth::audio::volume_weight(0.0f), 0);
    struct Case {
        int value;
        int weight;
        int expected;
    };
    // Weight 256 is full volume and the product is divided by 256: -3 * 128 / 256 is -1.5 and
    // gives -1, where an arithmetic right shift would give -2.
    const Case cases[] = {{-3, 128, -1},       {3, 128, 1},           {-32768, 256, -32768},
                          {32767, 256, 32767}, {-32768, 128, -16384}, {1000, 0, 0},
                          {255, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(zanth::audio::apply_weight(c.value, c.weight), c.expected) << c.value;
}

TEST(AudioRing, KeepsWhatFitsAndDropsTheRest) {
    RingState ring;
    ring.reset();
    const auto first = constant_frames(65000, 1, 2);
    EXPECT_EQ(ring.append(first.data(), 65000), 65000u);
    const auto second = constant_frames(1000, 3, 4);
    // The ring holds 65536 frames, so after 65000 there is room for 536; the return value tells
    // how many were taken.
    EXPECT_EQ(ring.append(second.data(), 1000), 536u);
    EXPECT_EQ(ring.fill, 65536u);
    EXPECT_EQ(ring.append(second.data(), 1), 0u);

    // Playing frees room at the front; new frames wrap around behind the ones still waiting.
    const Played played = play(ring, 65000);
    EXPECT_EQ(ring.fill, 536u);
    EXPECT_EQ(ring.append(second.data(), 1000), 1000u);
    const Played rest = play(ring, 1536);
    // The first waiting frame comes out at full level at once: the ring never ran dry, so no new
    // fade-in starts.
    EXPECT_EQ(rest.out[0], 3);
    EXPECT_EQ(rest.out[2 * 1535 + 1], 4);
    EXPECT_EQ(rest.result.starved, 0u);
    static_cast<void>(played);
}

TEST(AudioPlayback, StartsAtZeroAndFadesInOverSixtyFourFrames) {
    RingState ring;
    ring.reset();
    // 6400 is 64 * 100, so each step of the fade is exactly 100 and no rounding blurs the
    // comparison.
    const auto data = constant_frames(512, 6400, -6400);
    ring.append(data.data(), 512);
    const Played played = play(ring, 512);
    EXPECT_EQ(played.out[0], 0);
    EXPECT_EQ(played.out[1], 0);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(played.out[2 * k], 6400 * k / 64) << k;
        EXPECT_EQ(played.out[2 * k + 1], -6400 * k / 64) << k;
    }
    EXPECT_EQ(played.out[2 * 63], 6400 * 63 / 64); // the 64th frame at weight 63/64
    EXPECT_EQ(played.out[2 * 64], 6400);
    EXPECT_EQ(played.out[2 * 511 + 1], -6400);
    EXPECT_EQ(played.result.starved, 0u);
    // Playing the very last frame isn't a stop yet; the ring stays in the playing state until a
    // frame is asked for and none is there.
    EXPECT_EQ(played.result.stops, 0u);
    EXPECT_EQ(ring.fill, 0u);
    EXPECT_TRUE(ring.playing);
}

TEST(AudioPlayback, RunningDryFadesTheLastFrameToSilence) {
    RingState ring;
    ring.reset();
    const auto data = constant_frames(100, 6400, -3200);
    ring.append(data.data(), 100);
    const Played played = play(ring, 300);
    EXPECT_EQ(played.result.stops, 1u);
    // Frames of the fade-out count as starved too, since they are made up from the held frame: 300
    // asked for less 100 queued.
    EXPECT_EQ(played.result.starved, 200u);
    for (int k = 0; k < 64; ++k) {
        // The fade-out starts at weight 64/64, so frame 100 repeats the last real frame and the
        // level doesn't jump.
        EXPECT_EQ(played.out[2 * (100 + k)], 6400 * (64 - k) / 64) << k;
        EXPECT_EQ(played.out[2 * (100 + k) + 1], -3200 * (64 - k) / 64) << k;
    }
    EXPECT_EQ(played.out[2 * 163], 100); // 1/64 of the held frame
    for (int j = 164; j < 300; ++j) EXPECT_EQ(played.out[2 * j], 0) << j;
    EXPECT_FALSE(ring.playing);
    EXPECT_EQ(played.result.level, 6400);

    // Data that comes back fades in while what is left of the held frame fades out: no step.
    RingState resumed;
    resumed.reset();
    resumed.append(data.data(), 100);
    play(resumed, 110); // ten frames into the fade-out
    resumed.append(data.data(), 100);
    const Played again = play(resumed, 100);
    // Ten fade-out frames used the weights 64 down to 55, so the held frame goes on at 54 while
    // the new data starts at 0. That gives 5400, one step of 100 below the 5500 played just
    // before.
    EXPECT_EQ(again.out[0], (6400 * 0 + 6400 * 54) / 64);
    EXPECT_LE(again.result.jump, 200);
}

TEST(AudioPlayback, WithoutDeclickStartsAndStopsAtFullWeight) {
    RingState ring;
    ring.reset();
    const auto data = constant_frames(10, 6400, 6400);
    ring.append(data.data(), 10);
    PlaybackOptions options;
    options.declick_off = true;
    const Played played = play(ring, 20, options);
    EXPECT_EQ(played.out[0], 6400);
    EXPECT_EQ(played.out[2 * 9], 6400);
    EXPECT_EQ(played.out[2 * 10], 0);
    // Without fades the full 6400 shows up as one step between neighbouring frames.
    EXPECT_EQ(played.result.jump, 6400);
    EXPECT_EQ(played.result.stops, 1u);
}

TEST(AudioPlayback, AppliesTheVolumeOnlyToTheOutput) {
    RingState ring;
    ring.reset();
    const auto data = constant_frames(100, -3, 1001);
    ring.append(data.data(), 100);
    PlaybackOptions options;
    options.weight = 128;
    const Played played = play(ring, 100, options);
    // Frame 99 lies past the 64-frame fade-in, so only the volume acts on it: -3 becomes -1 and
    // 1001 becomes 500.
    EXPECT_EQ(played.out[2 * 99], -1);
    EXPECT_EQ(played.out[2 * 99 + 1], 500);
    EXPECT_EQ(ring.last_l, -3); // the fade state sees the frame before volume
}

TEST(AudioPlayback, AGapLeavesItsFramesQueuedForLater) {
    RingState ring;
    ring.reset();
    std::vector<std::int16_t> data;
    for (int k = 0; k < 1000; ++k) {
        // Each left sample is its own frame number, so the output shows which queued frame was
        // played where.
        data.push_back(static_cast<std::int16_t>(k));
        data.push_back(static_cast<std::int16_t>(-k));
    }
    ring.append(data.data(), 1000);
    PlaybackOptions options;
    // No fades, so the edges of the gap are sharp and samples keep their exact values.
    options.declick_off = true;
    options.gap_frames = 10;
    const Played played = play(ring, 512, options);
    EXPECT_EQ(played.result.starved, 10u);
    EXPECT_EQ(played.out[2 * 127], 127);
    for (int j = 128; j < 138; ++j) EXPECT_EQ(played.out[2 * j], 0) << j;
    EXPECT_EQ(played.out[2 * 138], 128); // the ring resumes where it stopped
    // Frames 0 to 127 play before the gap and 128 to 501 after it. That uses 502 of the 1000
    // frames for 512 played and leaves 498 queued.
    EXPECT_EQ(played.out[2 * 511], 501);
    EXPECT_EQ(ring.fill, 1000u - 502u);
}

} // namespace audio_playback_test
