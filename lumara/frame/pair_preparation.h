// What a framebuffer pair of a rendered frame draws into: its colour and depth framebuffers, their
// render targets, and the scale, downsampling and size of those targets. Both passes of a frame
// prepare each pair this way: the first to grow the targets, the second to record into them.
#pragma once

#include "lumara/frame/frame_parameters.h"
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/framebuffer_pair.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_target_manager.h"

#include <array>
#include <cstdint>

namespace Lumara {

struct PairScale {
    float resolutionScale[2] = {1.0f, 1.0f};
    uint32_t downsampleMultiplier = 1;
};

// A pair at least one and a half times as tall as the game's image (360 lines when that height is
// unknown) holds more than one screen of it, stacked; at a vertical scale of 2 or more it is drawn at
// half the scale (not below 1) and half the downsampling, so such pairs do not take four times the
// memory of the screen.
PairScale pairScale(const FrameParameters& parameters, uint32_t pairHeight, uint32_t nativeHeight);

struct PreparedPair {
    Framebuffer* colorFramebuffer = nullptr; // null for a depth clear
    Framebuffer* depthFramebuffer = nullptr; // null when the pair neither reads nor writes depth
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    PairScale scale;
    uint32_t targetWidth = 0; // at least the targets' present size
    uint32_t targetHeight = 0;
    uint32_t misalignment = 0;
    uint32_t targetIndex = 0; // of the target framebuffer: the target count for the interpolation target
};

// Prepares the pair; false (and nothing touched) when it drew nothing. `interpolationTarget` (may be
// null) is the target the displayed framebuffer is drawn into directly, whose framebuffers are told
// apart by `targetCount`.
bool prepareFramebufferPair(const FramebufferPair& pair, uint32_t nativeHeight, const FrameParameters& parameters,
                            FramebufferManager& framebuffers, RenderTargetManager& targets,
                            const RenderTarget* interpolationTarget, uint32_t targetCount, PreparedPair& prepared);

} // namespace Lumara
