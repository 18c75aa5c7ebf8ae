/*
 * Moves the debugger's choices into the frame data and finds draw calls in it. The two snapshot
 * functions copy settings into a workload or a present, the camera can be taken over from one of
 * the workload's own projections, and tinting goes through the same checked lookup that other
 * callers use. Indices may be stale, so they are tested at each level before use.
 */
#include "lumara/inspector/debugger.h"

#include "lumara/frame/color_packing.h"
#include "lumara/frame/present.h"
#include "lumara/frame/workload.h"

namespace Lumara {

const uint32_t Debugger::highlightColor = float4ToRGBA32({1.0f, 0.0f, 1.0f, 0.5f});

void Debugger::copySnapshot(Workload& workload, bool repeat) const {
    workload.inspectorView.word0 = viewDepthBuffer ? 1 : 0;
    workload.inspectorView.lastPair = viewFramebufferIndex;
    workload.inspectorView.word2 = static_cast<int32_t>(viewFramebufferAddress);
    workload.inspectorView.lastDrawCall = viewDrawCallIndex;
    workload.pauseWeight = interpolationWeight;
    // Setting this flag first does not announce the fields after it; the whole copy must be
    // finished before another thread reads the workload.
    workload.camera.enabled.store(camera.enabled);
    workload.camera.groupIndex = camera.groupIndex;
    workload.camera.view = camera.viewMatrix;
    workload.camera.inverseView = camera.invViewMatrix;
    workload.camera.projection = camera.projMatrix;
    workload.camera.inspectorValues[0] = camera.nearPlane;
    workload.camera.inspectorValues[1] = camera.farPlane;
    workload.repeat = repeat ? 1 : 0;
}

void Debugger::copySnapshot(Present& present) const {
    // The address is copied even when no framebuffer is viewed, so readers must test
    // alternativeValid first. Index 0 counts as a valid view, -1 does not.
    present.alternativeAddress = viewFramebufferAddress;
    present.alternativeValid = viewFramebufferIndex >= 0;
}

void Debugger::setCameraFromProjection(const Workload& workload, uint32_t pair, uint32_t projection) {
    // An index must pass both the count and the vector's size: with pairCount 2 and four stored
    // pairs, pair 2 is refused.
    if (pair >= workload.pairCount || pair >= workload.framebufferPairs.size()) return;
    const FramebufferPair& framebufferPair = workload.framebufferPairs[pair];
    if (projection >= framebufferPair.projectionCount || projection >= framebufferPair.projections.size())
        return;
    const uint32_t transform = framebufferPair.projections[projection].transformIndex;
    // One index reads two separate vectors, so it is checked against each before the camera is
    // touched.
    if (transform >= workload.viewMatrices.size() || transform >= workload.projMatrices.size()) return;
    DebuggerCamera::setFromTransforms(camera, workload.viewMatrices[transform],
                                      workload.projMatrices[transform]);
}

void Debugger::highlightDrawCall(Workload& workload, const DrawCallIndices& indices) {
    if (DrawCall* call = findDrawCall(workload, indices)) call->highlightColor = highlightColor;
}

DrawCall* Debugger::findDrawCall(Workload& workload, const DrawCallIndices& indices) {
    // The cast to const selects the other overload; without it this function would call itself
    // endlessly. Removing const afterwards is sound because the workload came in as non-const.
    return const_cast<DrawCall*>(findDrawCall(static_cast<const Workload&>(workload), indices));
}

const DrawCall* Debugger::findDrawCall(const Workload& workload, const DrawCallIndices& indices) {
    if (indices.pair >= workload.pairCount || indices.pair >= workload.framebufferPairs.size())
        return nullptr;
    const FramebufferPair& pair = workload.framebufferPairs[indices.pair];
    if (indices.projection >= pair.projectionCount || indices.projection >= pair.projections.size())
        return nullptr;
    const Projection& projection = pair.projections[indices.projection];
    if (indices.call >= projection.drawCallCount || indices.call >= projection.drawCalls.size())
        return nullptr;
    // The pointer leads into the workload's own vector, so it must not be kept once that vector
    // changes.
    return &projection.drawCalls[indices.call];
}

} // namespace Lumara
