// A renderer state over a small RDRAM with its workload ring, settings and texture cache, for the
// tests of the rasteriser and renderer states.
#pragma once

#include "lumara/app/emulator_configuration.h"
#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/user_configuration.h"
#include "lumara/dl/state.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"
#include "runtime/guest_memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumara_test {

class StateTest : public testing::Test {
protected:
    static constexpr uint32_t rdramSize = 64 * 1024;

    StateTest() {
        for (uint32_t a = 0; a < rdramSize; a++) {
            vexil::guest::write_u8(rdram.data(), 0x80000000u | a, pattern(a));
        }
        Lumara::StateServices services;
        services.workloadQueue = &queue;
        services.presentQueue = &presents;
        services.emulatorConfig = &emulator;
        services.enhancementConfig = &enhancement;
        services.userConfig = &user;
        state.setup(services);
    }

    static uint8_t pattern(uint32_t a) { return static_cast<uint8_t>(a * 7 + (a >> 8) * 13 + 1); }

    Lumara::Workload& workload() { return state.workload(); }
    Lumara::RDP& rdp() { return *state.rdp; }

    // Opens a pair for a 320-pixel 16-bit colour image at 0x1000 with depth at 0x8000 and a
    // rectangle projection in it.
    void openPair() {
        rdp().setColorImage(0, 2, 320, 0x1000);
        rdp().setDepthImage(0x8000);
        rdp().checkFramebufferPair();
        state.currentFramebufferPair().addProjection(0, Lumara::Projection::Rectangle);
    }

    // Adds triangles to the pending draw call as a primitive would.
    void drawTriangles(uint32_t count) {
        state.flushIfChanged();
        state.applyChangedAttributes();
        state.drawCall.triangleCount += count;
    }

    std::vector<uint8_t> rdram = std::vector<uint8_t>(rdramSize);
    uint32_t miInterrupt = 0;
    uint32_t interruptChecks = 0;
    Lumara::WorkloadQueue queue;
    Lumara::PresentQueue presents;
    Lumara::EmulatorConfiguration emulator;
    Lumara::EnhancementConfiguration enhancement;
    Lumara::UserConfiguration user;
    Lumara::State state{rdram.data(), &miInterrupt, [this] { interruptChecks++; }, rdramSize};
};

} // namespace lumara_test
