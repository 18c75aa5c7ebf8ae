// How the workload thread renders the frames of one workload: resolution and aspect, the target
// refresh rate and the post-blend noise switches, computed from the settings for each workload.
#pragma once

#include <cstdint>

namespace Lumara {

struct FrameParameters {
    float resolutionScale[2] = {1.0f, 1.0f}; // x already multiplied by the aspect-ratio scale
    uint32_t downsampleMultiplier = 1;
    float nativeAspectRatio = 1.0f; // of the video-interface image
    float targetAspectRatio = 1.0f;
    float aspectRatioScale = 1.0f; // target / native
    float extendedAspectFraction = 1.0f;
    uint32_t targetRefreshRate = 0; // 0: no interpolation
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
};

} // namespace Lumara
