// Descriptor ranges and set descriptions for the tests of sets and pipeline layouts. The set refers
// to the vector's ranges, which must outlive it.
#pragma once

#include "ferrin/render_descriptions.h"

#include <cstdint>
#include <vector>

namespace d3d12_test {

inline ferrin::RenderDescriptorRange range(ferrin::RenderDescriptorRangeType type, std::uint32_t count,
                                           std::uint32_t binding = 0) {
    ferrin::RenderDescriptorRange r;
    r.type = type;
    r.count = count;
    r.binding = binding;
    return r;
}

inline ferrin::RenderDescriptorSetDesc setOf(const std::vector<ferrin::RenderDescriptorRange>& ranges,
                                             bool boundless = false, std::uint32_t boundlessSize = 0) {
    ferrin::RenderDescriptorSetDesc desc;
    desc.descriptorRanges = ranges.data();
    desc.descriptorRangesCount = static_cast<std::uint32_t>(ranges.size());
    desc.lastRangeIsBoundless = boundless;
    desc.boundlessRangeSize = boundlessSize;
    return desc;
}

} // namespace d3d12_test
