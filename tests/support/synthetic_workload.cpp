/*
 * Fills a workload through chained calls that each append to it or set its fields and return the
 * builder. Call pair before projection, because projection adds to the current framebuffer pair
 * and uses the depth setting pair stored.
 */
#include "tests/support/synthetic_workload.h"

namespace lumara_testing {

namespace {

constexpr uint32_t depthCompare = 1u << 4;
constexpr uint32_t depthUpdate = 1u << 5;

} // namespace

// Adds to the identity instead of replacing: element 0 with 0.5 becomes 1.5, while an off-diagonal
// element becomes the value itself.
Lumara::Matrix4 matrixWith(int element, float value) {
    Lumara::Matrix4 matrix = Lumara::Matrix4::identity();
    matrix.m[element] += value;
    return matrix;
}

SyntheticWorkload& SyntheticWorkload::pair(uint32_t colorAddress, uint32_t depthAddress, bool depth) {
    workload_.addFramebufferPair(colorAddress, 0, 2, 320, depthAddress);
    Lumara::FramebufferPair& added = workload_.framebufferPairs[workload_.currentFramebufferPairIndex()];
    added.colorArea = Lumara::FixedRect(0, 0, 1280, 960);
    // Applies to the draw calls of later projection calls, until the next pair.
    depth_ = depth;
    return *this;
}

SyntheticWorkload& SyntheticWorkload::projection(uint32_t type, const Lumara::Matrix4& view,
                                                 const Lumara::Matrix4& projectionMatrix) {
    // Other projection types add no matrices and keep index 0, which is then not an entry of their
    // own.
    uint32_t transformIndex = 0;
    if (type == Lumara::Projection::Perspective || type == Lumara::Projection::Orthographic) {
        // Taken before the pushes, so it is the index of the new entry. The three arrays must grow
        // together, as one index serves them all.
        transformIndex = static_cast<uint32_t>(workload_.viewMatrices.size());
        workload_.viewMatrices.push_back(view);
        workload_.projMatrices.push_back(projectionMatrix);
        // An identity placeholder, not the product of the two matrices given.
        workload_.viewProjMatrices.push_back(Lumara::Matrix4::identity());
    }
    Lumara::FramebufferPair& pair = workload_.framebufferPairs[workload_.currentFramebufferPairIndex()];
    pair.addProjection(transformIndex, type);
    Lumara::DrawCall drawCall;
    drawCall.triangleCount = 1;
    if (depth_) drawCall.otherModeL = depthCompare | depthUpdate;
    // Numbers draw calls across the whole workload, not per pair.
    drawCall.index = workload_.drawCallCount++;
    pair.addDrawCall(drawCall);
    return *this;
}

SyntheticWorkload& SyntheticWorkload::light(float intensity) {
    Lumara::LightRecord record{};
    // Only the first colour component is set; the rest of the record stays value-initialised.
    record.diffuseColor[0] = intensity;
    workload_.lights.push_back(record);
    return *this;
}

SyntheticWorkload& SyntheticWorkload::handover(uint64_t id, uint64_t presentId, uint32_t gameRefreshRate) {
    workload_.id = id;
    workload_.presentId = presentId;
    workload_.gameRefreshRate = gameRefreshRate;
    workload_.nativeWidth = 320;
    workload_.nativeHeight = 240;
    return *this;
}

} // namespace lumara_testing
