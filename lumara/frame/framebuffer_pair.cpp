/*
 * Gathers draw calls into projections and folds the mode bits of each call into totals for the
 * whole pair, so that later questions rarely need to look at single calls. The order is reset,
 * addProjection, then addDrawCall, which writes to the last projection opened. The stored
 * projections outlive a reset, so loops must run to projectionCount and not to the size of the
 * vector.
 */
#include "lumara/frame/framebuffer_pair.h"

#include "lumara/frame/reused_list.h"

#include <cassert>

namespace Lumara {

namespace {

constexpr uint32_t depthCompareBit = 1u << 4;
constexpr uint32_t depthUpdateBit = 1u << 5;
constexpr uint32_t forceBlendBit = 1u << 14;
constexpr uint32_t cycleTypeFill = 3;
// Each mask picks three two-bit fields, and the second-cycle pair is the first-cycle pair shifted
// right by two. Both refused values therefore hold the same selectors 3, 2, 1, from the high field
// to the low one.
constexpr uint32_t firstCycleBlenderMask = 0x0CCC0000;
constexpr uint32_t firstCycleBlenderRefused = 0x0C840000;
constexpr uint32_t secondCycleBlenderMask = 0x03330000;
constexpr uint32_t secondCycleBlenderRefused = 0x03210000;

uint32_t cycleType(uint32_t otherModeH) {
    return (otherModeH >> 20) & 3;
}

// Blender cycles of the call: one-cycle mode blends once, two-cycle twice, copy and fill never; a
// call without force-blend uses one fewer.
uint32_t blenderCycles(const DrawCall& drawCall) {
    const uint32_t type = cycleType(drawCall.otherModeH);
    uint32_t cycles = type == 0 ? 1 : type == 1 ? 2 : 0;
    // Two-cycle mode without force-blend gives 1, so only the first cycle is examined later. The
    // test for cycles > 0 keeps copy and fill from wrapping below zero.
    if ((drawCall.otherModeL & forceBlendBit) == 0 && cycles > 0) --cycles;
    return cycles;
}

} // namespace

void FramebufferPair::reset() {
    isDepthClear = false;
    flushReason = 0;
    displayListAddress = 0;
    displayListCounter = 0;
    projectionCount = 0;
    drawCallCount = 0;
    depthRead = false;
    depthWrite = false;
    syncRequired = false;
    // Starts true because addDrawCall only ANDs into it; a pair without draw calls therefore
    // reports true as well.
    allFillRects = true;
    for (uint32_t& count : ditherCounts) count = 0;
    discardedFramebuffers.clear();
    startOperations.clear();
    endOperations.clear();
    rectArea.reset();
    colorArea.reset();
    depthArea.reset();
}

uint32_t FramebufferPair::addProjection(uint32_t transformIndex, uint32_t type) {
    Projection& projection = takeNextSlot(projections, projectionCount);
    // The slot may still hold a projection of an earlier frame, so it is emptied before use.
    projection.reset();
    projection.transformIndex = transformIndex;
    projection.type = type;
    return projectionCount - 1;
}

bool FramebufferPair::lastProjectionMatches(uint32_t transformIndex, uint32_t type) const {
    // Nothing matches in an empty pair, and the early return keeps projectionCount - 1 from
    // wrapping.
    if (projectionCount == 0) return false;
    const Projection& last = projections[projectionCount - 1];
    return last.transformIndex == transformIndex && last.type == type;
}

void FramebufferPair::addDrawCall(const DrawCall& drawCall) {
    assert(projectionCount > 0);
    Projection& projection = projections[projectionCount - 1];
    projection.addDrawCall(drawCall);
    depthRead = depthRead || (drawCall.otherModeL & depthCompareBit) != 0;
    depthWrite = depthWrite || (drawCall.otherModeL & depthUpdateBit) != 0;
    // Needs both a rectangle projection and the fill cycle type; one other call turns it false
    // until the next reset.
    allFillRects = allFillRects && projection.type == Projection::Rectangle &&
                   cycleType(drawCall.otherModeH) == cycleTypeFill;
    ++drawCallCount;
    // The mask leaves 0 to 3, which fits the four counters: otherModeH bits 0x80 count into slot
    // 2.
    ++ditherCounts[(drawCall.otherModeH >> 6) & 3];
}

bool FramebufferPair::isEmpty() const {
    // Projections that were opened but never drawn into do not count.
    return drawCallCount == 0 && startOperations.empty() && endOperations.empty();
}

bool FramebufferPair::allowsFastPath() const {
    // Only a pair with exactly one draw call can be refused; none or several return true here.
    if (drawCallCount != 1) return true;
    for (uint32_t i = 0; i < projectionCount; ++i) {
        const Projection& projection = projections[i];
        // Projections can be open without calls, and their drawCalls[0] would be absent or stale.
        // The one that passes this test holds the pair's single call.
        if (projection.drawCallCount == 0 || projection.type != Projection::Rectangle) continue;
        const DrawCall& drawCall = projection.drawCalls[0];
        const uint32_t cycles = blenderCycles(drawCall);
        if (cycles == 0) continue;
        if ((drawCall.otherModeL & firstCycleBlenderMask) == firstCycleBlenderRefused) return false;
        if (cycles == 2 && (drawCall.otherModeL & secondCycleBlenderMask) == secondCycleBlenderRefused) {
            return false;
        }
    }
    return true;
}

const char* flushReasonText(uint32_t flushReason) {
    // Takes a plain integer, so the 0 left by reset reaches the default text. The strings are
    // literals and need no freeing.
    switch (flushReason) {
    case FramebufferPair::NextPairSamplesColor:
        return "The next framebuffer pair samples from this color image.";
    case FramebufferPair::NextPairSamplesDepth:
        return "The next framebuffer pair samples from this depth image.";
    case FramebufferPair::ColorImageChanged:
        return "The color image was changed.";
    case FramebufferPair::DepthImageChanged:
        return "The depth image was changed.";
    case FramebufferPair::AllDisplayListsProcessed:
        return "All display lists were processed.";
    default:
        return "No valid reason provided.";
    }
}

} // namespace Lumara
