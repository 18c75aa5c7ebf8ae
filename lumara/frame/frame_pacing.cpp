/*
 * Keeps two running tick counts, one raised per workload and one per frame, and derives both the
 * number of frames and their weights from the gap between them. plan has to come before
 * nextWeights, which reads the target and rate it stored.
 */
#include "lumara/frame/frame_pacing.h"

#include <algorithm>

namespace Lumara {

FramePlan FramePacing::plan(uint32_t target, uint32_t rate, bool interpolationPossible) {
    target_ = target;
    rate_ = rate;
    if (target == 0) return FramePlan{1, false};

    const bool tooSlow = target <= rate || rate == 0;
    const bool interpolating = interpolationPossible && !tooSlow;
    // A remainder counted at other rates would be meaningless, so both counts restart.
    if (target != previousTarget_ || rate != previousRate_ || tooSlow || !interpolating) {
        accumulated_ = 0;
        consumed_ = 0;
        previousTarget_ = target;
        previousRate_ = rate;
    }
    if (!interpolating) return FramePlan{1, false};

    accumulated_ += target;
    auto frames = static_cast<uint32_t>((accumulated_ - consumed_) / rate);
    // A late series gives up one frame, with its ticks, but not its last one.
    if (frames > 1 && behind_) {
        consumed_ += rate;
        frames -= 1;
        behind_ = false;
    }
    return FramePlan{frames, true};
}

FrameWeights FramePacing::nextWeights(const FramePlan& plan, bool repeat, float pauseWeight) {
    if (!plan.interpolating) {
        if (repeat) return FrameWeights{1.0f - pauseWeight, pauseWeight};
        return FrameWeights{0.0f, 1.0f};
    }
    const auto t = static_cast<float>(target_);
    // At 144 over 30 the first series starts at 0 and ends at 120 of 144; the next starts at -24,
    // clamped to 0, and its first current weight is 6/144.
    const auto stepStart = static_cast<float>(consumed_ + target_ - accumulated_);
    FrameWeights weights;
    weights.previous = std::clamp(stepStart / t, 0.0f, 1.0f);
    weights.current = std::clamp((stepStart + static_cast<float>(rate_)) / t, 0.0f, 1.0f);
    consumed_ += rate_;
    return weights;
}

float FramePacing::deltaTime(uint32_t target, uint32_t rate, bool interpolating) {
    if (interpolating) return 1.0f / static_cast<float>(target);
    if (rate == 0) return 1.0f / 30.0f;
    return 1.0f / static_cast<float>(rate);
}

} // namespace Lumara
