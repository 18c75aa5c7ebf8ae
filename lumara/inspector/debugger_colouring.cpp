// The colouring pass of the debugger window: each draw call painted by how its tiles are sampled or
// by its transform group, with the frame's counts gathered on the same walk. Group colours come from
// a generator seeded per group, so a group keeps its colour from frame to frame without a table.
#include "lumara/inspector/debugger.h"

#include "lumara/frame/matrix_math.h"
#include "lumara/frame/color_packing.h"
#include "lumara/frame/transform_group.h"
#include "lumara/frame/workload.h"

#include <algorithm>

namespace Lumara {

namespace {

// Walks the workload's framebuffer pairs, projections and draw calls once, adding up the
// statistics and storing a highlightColor in the calls it visits, except the hovered one. The view
// flags pick the colour: native samplers take precedence, then transform groups where the
// projection uses the RSP, and otherwise 0. The hovered call is the one drawCallPopup records in
// hoveredCall and callHovered, so those two must be current when the walk runs.
const uint32_t transformGroupZeroColor = float4ToRGBA32({0.25f, 0.25f, 0.25f, 0.5f});
const uint32_t noNativeSamplerColor = float4ToRGBA32({0.75f, 0.25f, 0.25f, 0.5f});
const uint32_t someNativeSamplersColor = float4ToRGBA32({0.25f, 0.25f, 0.75f, 0.5f});
const uint32_t allNativeSamplersColor = float4ToRGBA32({0.25f, 0.75f, 0.25f, 0.5f});
const uint32_t noTilesColor = float4ToRGBA32({0.25f, 0.25f, 0.25f, 0.5f});

// A tile counts as native when its samplerIndex is not 0. An index past rdpTiles is not counted,
// so a call with a missing tile cannot get the all-native colour. With tileCount 3 and two
// non-zero samplers, native is 2 and the result is someNativeSamplersColor.
uint32_t nativeSamplerColor(const Workload& workload, const DrawCall& call) {
    if (call.tileCount == 0) return noTilesColor;
    uint32_t native = 0;
    for (uint32_t t = 0; t < call.tileCount; t++) {
        const uint64_t index = static_cast<uint64_t>(call.tileIndex) + t;
        if (index < workload.rdpTiles.size() && workload.rdpTiles[index].samplerIndex != 0) native++;
    }
    if (native == call.tileCount) return allNativeSamplersColor;
    return native > 0 ? someNativeSamplersColor : noNativeSamplerColor;
}

uint32_t groupColor(const Workload& workload, const DrawCall& call) {
    const uint32_t world = call.minWorldTransformIndex;
    if (world >= workload.worldTransformGroups.size()) return 0;
    const uint32_t group = workload.worldTransformGroups[world];
    if (group >= workload.transformGroups.size()) return 0;
    return transformGroupColor(workload.transformGroups[group].id, world);
}

} // namespace

uint32_t transformGroupColor(uint32_t groupId, uint32_t minWorldTransformIndex) {
    if (groupId == TransformGroup::neverInterpolated) return transformGroupZeroColor;
    const bool automatic = groupId == TransformGroup::automaticId;
    // Automatic groups share one id, so the id would give them all the same colour; their lowest
    // world transform index is the seed instead.
    uint32_t state = automatic ? minWorldTransformIndex : groupId;
    const float r1 = randomFloat(state);
    const float r2 = randomFloat(state);
    // Automatic groups come out blue and the others red: with r1 and r2 both 0.5, this gives {0,
    // 0.125, 0.625, 0.5} and the line below {0.625, 0.125, 0, 0.5}.
    if (automatic) return float4ToRGBA32({0.0f, 0.25f * r2, 0.25f + 0.75f * r1, 0.5f});
    return float4ToRGBA32({0.25f + 0.75f * r2, 0.25f * r1, 0.0f, 0.5f});
}

FrameStatistics Debugger::colourDrawCalls(Workload& workload) {
    FrameStatistics statistics;
    statistics.framebufferPairs = workload.pairCount;
    const uint32_t pairCount = std::min<uint32_t>(workload.pairCount, workload.framebufferPairs.size());
    for (uint32_t f = 0; f < pairCount; f++) {
        FramebufferPair& pair = workload.framebufferPairs[f];
        if (static_cast<int64_t>(f) == viewFramebufferIndex) {
            viewFramebufferAddress = viewDepthBuffer ? pair.depthImageAddress : pair.colorImage.address;
        }
        if (pair.syncRequired || f + 1 == workload.pairCount) statistics.rdramSynchronizations++;
        const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, pair.projections.size());
        for (uint32_t c = 0; c < projectionCount; c++) {
            Projection& projection = pair.projections[c];
            statistics.drawCalls += projection.drawCallCount;
            const uint32_t callCount =
                std::min<uint32_t>(projection.drawCallCount, projection.drawCalls.size());
            for (uint32_t d = 0; d < callCount; d++) {
                DrawCall& call = projection.drawCalls[d];
                statistics.triangles += call.triangleCount;
                // The hovered call keeps the highlight it already has. The skip comes after the
                // triangle count, so hovering does not change the statistics.
                if (callHovered && DrawCallIndices{f, c, d} == hoveredCall) continue;
                if (viewNativeSamplers) {
                    call.highlightColor = nativeSamplerColor(workload, call);
                } else if (viewTransformGroups && projection.usesRSP()) {
                    call.highlightColor = groupColor(workload, call);
                } else {
                    call.highlightColor = 0;
                }
            }
        }
    }
    return statistics;
}

} // namespace Lumara
