// The sample count of the render targets and the custom sample positions used with it, built from
// the antialiasing setting and handed by value to every multisampled target and pipeline.
#pragma once

#include "ferrin/render_records.h"

#include <cstdint>

namespace Lumara {

struct Multisampling {
    std::uint32_t sampleCount = 1;
    ferrin::RenderSampleLocation sampleLocations[16] = {};
    bool sampleLocationsEnabled = false;

    Multisampling() = default;
    // Without custom-position support the count becomes 1 whatever was asked; with it, 2, 4 and 8
    // samples get their fixed pattern and the positions are switched on.
    Multisampling(std::uint32_t sampleCount, bool sampleLocationsSupported);

    // The render interface's form: the count as its RenderSampleCount bit.
    ferrin::RenderMultisampling toRender() const;
};

} // namespace Lumara
