// One pass of the sound device over the ring: plays what is queued, fades in where the stream starts
// and fades the last frame out where the ring runs dry, so neither edge clicks.
#pragma once

#include "runtime/audio_ring.h"

#include <cstddef>
#include <cstdint>

namespace zanth::audio {

struct PlaybackOptions {
    int weight = 256;           // volume weight, 0..256
    bool declick_off = false;   // start and stop at full weight, without fades
    std::size_t gap_frames = 0; // frames to leave unplayed a quarter into the pass (a requested dropout)
};

struct PlaybackResult {
    std::uint64_t stops = 0;   // times the stream ran dry
    std::uint64_t starved = 0; // frames produced without queued data
    int jump = 0;              // largest sample step in the frames just after a start or stop
    int level = 0;             // largest level at a start or stop
};

// Fills `frames` interleaved stereo frames of `out` from the ring. Frames inside the gap stay queued.
PlaybackResult play_frames(RingState& ring, std::int16_t* out, std::size_t frames,
                           const PlaybackOptions& options);

} // namespace zanth::audio
