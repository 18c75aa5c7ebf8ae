// How many frames a workload stands for at the target refresh rate and at which interpolation
// weights they are drawn. Target ticks accumulate by the target rate per workload and are consumed
// by the game rate per frame, so a target that is not a multiple of the game rate carries the
// remainder into the next workload (144 over 30: 4 frames, then 5).
#pragma once

#include <cstdint>

namespace Lumara {

struct FramePlan {
    uint32_t frames = 1;
    bool interpolating = false;
};

struct FrameWeights {
    float previous = 0.0f;
    float current = 1.0f;
};

class FramePacing {
public:
    // The plan of one workload. target 0 means interpolation is off. interpolationPossible: the
    // workload is not a repeat and has a framebuffer to interpolate into.
    FramePlan plan(uint32_t target, uint32_t rate, bool interpolationPossible);
    // The weights of the next rendered frame; an interpolated frame consumes its ticks. A repeat that
    // is not interpolated is drawn at its pause weight.
    FrameWeights nextWeights(const FramePlan& plan, bool repeat, float pauseWeight);
    // A frame that was not rendered consumes its ticks.
    void dropFrame() { consumed_ += rate_; }
    // The series ended early: the frames left consume their ticks.
    void abandon(uint32_t framesLeft) { consumed_ += int64_t{framesLeft} * rate_; }
    // The present thread still showed an interpolation target the next series wanted.
    void setBehind() { behind_ = true; }

    // Seconds one frame stands for.
    static float deltaTime(uint32_t target, uint32_t rate, bool interpolating);

    int64_t accumulatedTicks() const { return accumulated_; }
    int64_t consumedTicks() const { return consumed_; }

private:
    uint32_t previousTarget_ = 0;
    uint32_t previousRate_ = 0;
    uint32_t target_ = 0;
    uint32_t rate_ = 0;
    int64_t accumulated_ = 0;
    int64_t consumed_ = 0;
    bool behind_ = false;
};

} // namespace Lumara
