/*
 * Copies frames from the ring to the output and bridges each stop and start with a fade, so that a
 * dropout does not click. Per output frame it either consumes a queued frame or fades out the last
 * one played. Fade positions and held samples live in the ring state, so a fade carries on across
 * calls. The caller must keep others off the ring meanwhile.
 */
#include "runtime/audio_playback.h"

#include "runtime/audio_volume.h"

#include <algorithm>
#include <cstdlib>

namespace zanth::audio {

namespace {

std::int16_t clamp_sample(int value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// Weight of the held frame that is still fading out.
int held_weight(const RingState& ring) {
    return fade_frames - std::min(ring.fade_out, fade_frames);
}

void advance_fade_out(RingState& ring) {
    // Stops at fade_frames, where the held frame's weight is zero.
    if (ring.fade_out < fade_frames) ++ring.fade_out;
}

} // namespace

PlaybackResult play_frames(RingState& ring, std::int16_t* out, std::size_t frames,
                           const PlaybackOptions& options) {
    PlaybackResult result;
    // Equal bounds mean no gap. With 512 frames and a gap of 100, frames 128 to 227 are withheld;
    // they stay in the ring and play afterwards.
    std::size_t gap_start = frames;
    std::size_t gap_end = frames;
    if (options.gap_frames > 0) {
        gap_start = frames / 4;
        gap_end = std::min(gap_start + options.gap_frames, frames);
    }

    const std::uint64_t available = ring.fill;
    std::uint64_t consumed = 0;
    for (std::size_t j = 0; j < frames; ++j) {
        int left;
        int right;
        if (consumed < available && (j < gap_start || j >= gap_end)) {
            const std::size_t at = (ring.read + consumed) % ring_frames;
            left = ring.samples[2 * at];
            right = ring.samples[2 * at + 1];
            if (!ring.playing) {
                ring.playing = true;
                ring.fade_in = options.declick_off ? fade_frames : 0;
                if (options.declick_off) ring.fade_out = fade_frames;
                // The jump between neighbouring frames is measured for the four output frames from
                // each edge.
                ring.edge_count = 4;
                result.level = std::max({result.level, std::abs(left), std::abs(right)});
            }
            if (ring.fade_in < fade_frames) {
                const int held = held_weight(ring);
                // Mixes the incoming frame with the held one still fading out. With fade_in at a
                // quarter of fade_frames and a held weight of half, 8000 incoming and 4000 held
                // give 2000 + 2000 = 4000.
                left = (left * ring.fade_in + ring.hold_l * held) / fade_frames;
                right = (right * ring.fade_in + ring.hold_r * held) / fade_frames;
                ++ring.fade_in;
                advance_fade_out(ring);
            }
            left = clamp_sample(left);
            right = clamp_sample(right);
            ++consumed;
        } else {
            ++result.starved;
            if (ring.playing) {
                ring.playing = false;
                ++result.stops;
                // Holds what was last put out, not the last queued sample, so a stop in the middle
                // of a fade-in continues from the same level.
                ring.hold_l = ring.last_l;
                ring.hold_r = ring.last_r;
                // Starting at fade_frames gives the held frame no weight, which means silence at
                // once.
                ring.fade_out = options.declick_off ? fade_frames : 0;
                ring.edge_count = 4;
                result.level =
                    std::max({result.level, std::abs(int{ring.last_l}), std::abs(int{ring.last_r})});
            }
            const int held = held_weight(ring);
            left = ring.hold_l * held / fade_frames;
            right = ring.hold_r * held / fade_frames;
            advance_fade_out(ring);
        }
        // Kept before volume, since the held frame is scaled again on output.
        ring.last_l = static_cast<std::int16_t>(left);
        ring.last_r = static_cast<std::int16_t>(right);
        if (ring.edge_count > 0) {
            --ring.edge_count;
            result.jump =
                std::max({result.jump, std::abs(left - ring.prev_l), std::abs(right - ring.prev_r)});
        }
        ring.prev_l = ring.last_l;
        ring.prev_r = ring.last_r;
        out[2 * j] = apply_weight(left, options.weight);
        out[2 * j + 1] = apply_weight(right, options.weight);
    }
    // The ring moves on only by frames actually consumed.
    ring.read = static_cast<std::uint16_t>((ring.read + consumed) % ring_frames);
    ring.fill = available - consumed;
    return result;
}

} // namespace zanth::audio
