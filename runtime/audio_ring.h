// The playback ring between the game's audio buffers and the sound device: 65,536 stereo frames as
// the game produced them (before volume), and the fade state of the stream that plays out of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zanth::audio {

inline constexpr std::uint32_t ring_frames = 65536;
// Frames over which the stream fades in when it starts and fades out when it runs dry.
inline constexpr int fade_frames = 64;

struct RingState {
    std::vector<std::int16_t> samples = std::vector<std::int16_t>(2 * ring_frames); // L, R interleaved
    std::uint64_t fill = 0;                                                         // frames waiting
    std::uint16_t read = 0; // next frame to play; wraps with the ring
    bool playing = false;   // the last frame played came from the ring
    int fade_in = fade_frames;
    int fade_out = fade_frames;          // of the held frame
    std::int16_t hold_l = 0, hold_r = 0; // the frame held and faded when the ring ran dry
    std::int16_t last_l = 0, last_r = 0; // the last frame produced, before volume
    std::int16_t prev_l = 0, prev_r = 0; // the frame before it, for the edge measure
    int edge_count = 0;                  // frames still to measure after a start or stop

    // Silence and no fade pending, as for a freshly opened device.
    void reset();

    // Appends interleaved frames behind those waiting; what does not fit is dropped. Returns the
    // number of frames kept.
    std::size_t append(const std::int16_t* frames, std::size_t count);
};

} // namespace zanth::audio
