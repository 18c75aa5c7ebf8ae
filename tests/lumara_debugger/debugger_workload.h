// Small workloads for the debugger's tests: pairs, projections and draw calls appended the way the
// display-list side appends them, with the frame's draw-call count kept.
#pragma once

#include "lumara/frame/workload.h"

#include <cstdint>
#include <initializer_list>

namespace zanth::test {

struct DebuggerWorkload {
    Lumara::Workload workload;

    // A pair with its colour and depth image addresses; returns its index.
    uint32_t addPair(uint32_t colorAddress = 0x100000, uint32_t depthAddress = 0x200000) {
        workload.addFramebufferPair(colorAddress, 0, 2, 320, depthAddress);
        return workload.pairCount - 1;
    }
    Lumara::FramebufferPair& pair(uint32_t index) { return workload.framebufferPairs[index]; }
    uint32_t addProjection(uint32_t type, uint32_t transformIndex = 0) {
        return pair(workload.pairCount - 1).addProjection(transformIndex, type);
    }
    Lumara::DrawCall& addCall(const Lumara::DrawCall& call = {}) {
        Lumara::FramebufferPair& last = pair(workload.pairCount - 1);
        last.addDrawCall(call);
        workload.drawCallCount++;
        Lumara::Projection& projection = last.projections[last.projectionCount - 1];
        return projection.drawCalls[projection.drawCallCount - 1];
    }
    Lumara::DrawCall& call(uint32_t pairIndex, uint32_t projection, uint32_t index) {
        return pair(pairIndex).projections[projection].drawCalls[index];
    }
};

} // namespace zanth::test
