// The renderer state and display-list processor over 2 MiB of RDRAM, wired as the host's renderer
// context wires them, for tests that run the demo game's own frame through the renderer.
#pragma once

#include "lumara/app/emulator_configuration.h"
#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/user_configuration.h"
#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"
#include "tests/demo/demo_lists.h"

#include <cstdint>
#include <vector>

namespace lumara_test {

class DemoFrameState {
public:
    static constexpr uint32_t rdramSize = 2 * 1024 * 1024;

    explicit DemoFrameState(const Lumara::GBIDatabase& database = Lumara::GBIDatabase::builtIn())
        : processor{database} {
        Lumara::StateServices services;
        services.workloadQueue = &queue;
        services.emulatorConfig = &emulator;
        services.enhancementConfig = &enhancement;
        services.userConfig = &user;
        services.dlProcessor = &processor;
        services.presentQueue = &presents;
        state.setup(services);
        processor.setup(&state);
    }

    // One graphics task as the host's renderer context runs it.
    void runTask(const demo_lists::FrameLayout& at) {
        state.rsp->reset();
        processor.loadUCode(at.f3dex2_text, at.f3dex2_data, true);
        processor.processDisplayLists(at.list, reinterpret_cast<Lumara::DisplayList*>(rdram.data() + at.list));
        state.flush();
    }

    // The frame's FULLSYNC handed its workload to the ring.
    const Lumara::Workload& handedOver() { return queue.workloads()[queue.previousWriteCursor()]; }
    const Lumara::FramebufferPair& handedOverPair() {
        return handedOver().framebufferPairs[handedOver().currentFramebufferPairIndex()];
    }

    std::vector<uint8_t> rdram = std::vector<uint8_t>(rdramSize);
    uint32_t miInterrupt = 0;
    Lumara::WorkloadQueue queue;
    Lumara::PresentQueue presents;
    Lumara::EmulatorConfiguration emulator;
    Lumara::EnhancementConfiguration enhancement;
    Lumara::UserConfiguration user;
    Lumara::State state{rdram.data(), &miInterrupt, [] {}, rdramSize};
    Lumara::DisplayListProcessor processor;
};

} // namespace lumara_test
