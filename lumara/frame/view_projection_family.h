// The view-projection family's prepare step: for every frame of a series, the view and projection of
// each projection group at the frame's two weights and their products. On the way a 3D view that
// fills the picture's width is widened for a wider output (its projection's horizontal column divided
// by the aspect scale), the inspector's free camera replaces one perspective group's camera, and
// matched cameras are interpolated from the previous workload's.
#pragma once

#include "lumara/frame/upload_families.h"

#include <cstdint>

namespace Lumara {

// Refills the workloads' interpolated view, projection and view-projection arrays from the recorded
// ones, then adjusts each perspective group and each orthographic group.
void prepareViewProjections(UploadFamily& family, const UploadFamily::Context& context);

// One group; groupIndex is its position in the list of its kind.
void adjustProjectionGroup(const UploadFamily::Context& context, const ProjectionGroup& group, uint32_t groupIndex);

// The factor a projection's horizontal column is multiplied by: 1 / aspect scale for aspect mode 2,
// and for mode 0 when the projection covers the pair's width (or is one of two split-screen halves
// while the host's widescreen flag is on); 1 otherwise.
float aspectFactorFor(const UploadFamily::Context& context, const Workload& workload, const FramebufferPair& pair,
                      const Projection& projection);

} // namespace Lumara
