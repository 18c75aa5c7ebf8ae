// What the renderer state, the workload thread and the present thread share: the settings, the
// swap chain's size and rate, the framebuffers that may be shown, and the frame series through
// which the workload thread tells the present thread how many frames of a workload are ready.
// Made by the renderer application before the queues are set up.
#pragma once

#include "lumara/app/emulator_configuration.h"
#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/user_configuration.h"
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_target_manager.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace Lumara {

// The frames rendered for one present id; two are used in turn.
struct FrameSeries {
    uint32_t presented = 0; // shown by the present thread
    uint32_t rendered = 0;  // rendered into interpolation targets so far
    uint32_t total = 0;     // planned
    bool abandon = false;   // no further frame of this series will come
    uint64_t workloadId = 0; // the workload rendered into it last
};

struct SharedFrameResources {
    SharedFrameResources();

    // Under settingsMutex.
    uint32_t swapChainWidth = 0;
    uint32_t swapChainHeight = 0;
    uint32_t displayRefreshRate = 0;
    float resolutionScale[2] = {1.0f, 1.0f};
    uint32_t targetRefreshRate = 0;
    UserConfiguration userConfiguration;
    EnhancementConfiguration enhancementConfiguration;
    EmulatorConfiguration emulatorConfiguration;
    bool swapChainSizeChanged = false;
    bool settingsPending = true;
    bool targetsInvalid = true;
    bool settingsApplied = false;
    std::mutex settingsMutex;

    FramebufferManager framebufferManager;
    // The targets of the shown framebuffers, drawn by the workload thread and shown by the present
    // thread, each under presentMutex.
    RenderTargetManager renderTargetManager;

    // Under targetsMutex.
    std::mutex targetsMutex;
    std::atomic<uint32_t> gameRefreshRate{0}; // of the last workload taken; read by the present thread
    std::vector<uint32_t> displayableAddresses;
    std::unordered_set<uint32_t> seenAddresses; // scratch of the displayable scan
    // How many extra-frame targets the series have needed so far; the targets themselves are made by
    // the frame rendering.
    uint32_t interpolationTargetCount = 0;
    // The extra-frame targets themselves, one per extra frame of a series (made by the frame
    // rendering); the present thread shows target k as the series' frame after k.
    std::vector<std::unique_ptr<RenderTarget>> interpolationTargets;

    // Under seriesMutex.
    FrameSeries frameSeries[2];
    uint32_t currentSeries = 0;
    std::mutex seriesMutex;
    std::condition_variable seriesCondition;

    // Held while a frame is rendered and while the present thread uses the shared managers.
    std::mutex presentMutex;
    // Held by the present thread from choosing a target until it is drawn (partly outside the
    // present mutex), and by whoever destroys targets; taken before the present mutex.
    std::mutex showMutex;
};

} // namespace Lumara
