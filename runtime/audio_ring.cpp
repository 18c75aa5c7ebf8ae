/*
 * Queues stereo frames behind the read position and returns the ring and its fade state to a
 * silent start.
 */
#include "runtime/audio_ring.h"

#include <algorithm>

namespace zanth::audio {

void RingState::reset() {
    std::fill(samples.begin(), samples.end(), std::int16_t{0});
    fill = 0;
    read = 0;
    playing = false;
    fade_in = fade_frames;
    fade_out = fade_frames;
    hold_l = hold_r = 0;
    last_l = last_r = 0;
    prev_l = prev_r = 0;
    edge_count = 0;
}

std::size_t RingState::append(const std::int16_t* frames, std::size_t count) {
    // Capping fill at the ring size keeps this subtraction from wrapping when the ring is
    // over-full.
    const std::size_t room =
        static_cast<std::size_t>(ring_frames - std::min<std::uint64_t>(fill, ring_frames));
    const std::size_t kept = std::min(room, count);
    for (std::size_t k = 0; k < kept; ++k) {
        // With read 65530 and fill 4, frame k = 3 lands at 65537 % 65536 = 1.
        const std::size_t at = (read + fill + k) % ring_frames;
        samples[2 * at] = frames[2 * k];
        samples[2 * at + 1] = frames[2 * k + 1];
    }
    fill += kept;
    return kept;
}

} // namespace zanth::audio
