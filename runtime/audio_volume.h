// The player's volume as the integer weight the audio output multiplies samples by.
#pragma once

#include <cstdint>

namespace zanth::audio {

inline constexpr int full_weight = 256;

// Weight 0..256 for a volume fraction 0..1, rounded to the nearest step.
inline int volume_weight(float volume) {
    const int weight = static_cast<int>(volume * 256.0f + 0.5f);
    return weight < 0 ? 0 : (weight > full_weight ? full_weight : weight);
}

// A sample at the weight, truncated toward zero.
inline std::int16_t apply_weight(int value, int weight) {
    return static_cast<std::int16_t>(weight == full_weight ? value : value * weight / full_weight);
}

} // namespace zanth::audio
