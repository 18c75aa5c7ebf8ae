// The level of the audio played between two "audio" replies.
#pragma once

#include <cstdint>

namespace zanth::ctl {

// 20 x log10 of the root mean square of the samples over full scale (32768): -120 for silence or no
// samples at all.
double rms_dbfs(std::uint64_t sum_squares, std::uint64_t samples);

} // namespace zanth::ctl
