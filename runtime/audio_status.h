// The audio interface's status as the game sees it: its FIFO counts as full once more frames are
// queued than the "--audio-fifo" limit, which holds the game's audio thread back.
#pragma once

#include <cstdint>

namespace zanth::audio {

// The limit is taken sign-extended, so a negative one never reports full.
inline bool fifo_full(std::uint64_t queued_frames, std::int32_t limit) {
    return queued_frames > static_cast<std::uint64_t>(static_cast<std::int64_t>(limit));
}

} // namespace zanth::audio
