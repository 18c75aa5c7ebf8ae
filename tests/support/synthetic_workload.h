// Fills a workload directly, as the display-list side would at the end of a frame, for tests of the
// frame pipeline: framebuffer pairs, projections with their view and projection matrices, draw
// calls, lights and the handover fields.
#pragma once

#include "lumara/frame/matrix4.h"
#include "lumara/frame/workload.h"

#include <cstdint>

namespace lumara_testing {

// A matrix with every element 0 but the given one, which is value; identity when value is 0.
Lumara::Matrix4 matrixWith(int element, float value);

class SyntheticWorkload {
public:
    explicit SyntheticWorkload(Lumara::Workload& workload) : workload_(workload) {}

    // Opens a pair drawing into a 320-pixel-wide 16-bit colour image at the address; the pair's
    // draws read and write depth when depth is set.
    SyntheticWorkload& pair(uint32_t colorAddress, uint32_t depthAddress = 0, bool depth = true);
    // A projection of the type with its own view and projection matrices and one draw call.
    SyntheticWorkload& projection(uint32_t type, const Lumara::Matrix4& view = Lumara::Matrix4::identity(),
                                  const Lumara::Matrix4& projection = Lumara::Matrix4::identity());
    SyntheticWorkload& light(float intensity);
    // The handover fields the full sync stores.
    SyntheticWorkload& handover(uint64_t id, uint64_t presentId, uint32_t gameRefreshRate);

private:
    Lumara::Workload& workload_;
    bool depth_ = true;
};

} // namespace lumara_testing
