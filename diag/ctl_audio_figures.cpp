/*
 * Turns a sum of squared samples into a decibel level.
 */
#include "diag/ctl_audio_figures.h"

#include <cmath>

namespace zanth::ctl {

namespace {
constexpr double full_scale = 32768.0;
constexpr double silence_dbfs = -120.0;
} // namespace

double rms_dbfs(std::uint64_t sum_squares, std::uint64_t samples) {
    const double mean_square =
        samples == 0 ? 0.0 : static_cast<double>(sum_squares) / static_cast<double>(samples);
    const double rms = std::sqrt(mean_square) / full_scale;
    // The logarithm of zero is minus infinity, hence the floor; 0.5 gives about -6.02.
    return rms == 0.0 ? silence_dbfs : 20.0 * std::log10(rms);
}

} // namespace zanth::ctl
