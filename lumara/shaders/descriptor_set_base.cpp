/*
 * Collects descriptor ranges, numbers their descriptors consecutively, and finally publishes them
 * as one description from which a device can create the set. All ranges must be added before
 * create, which stores a pointer to them.
 */
#include "lumara/shaders/descriptor_set_base.h"

namespace Lumara {

DescriptorSetBase::~DescriptorSetBase() = default;

std::uint32_t DescriptorSetBase::addRange(ferrin::RenderDescriptorRangeType type, std::uint32_t count,
                                          std::uint32_t binding) {
    // The running total before adding is the range's first index: counts 1, 4 and 2 start at 0, 1
    // and 5.
    const std::uint32_t first = descriptorTotal_;
    ferrin::RenderDescriptorRange range;
    range.type = type;
    range.count = count;
    range.binding = binding;
    ranges_.push_back(range);
    descriptorTotal_ += count;
    return first;
}

std::uint32_t DescriptorSetBase::addImmutableSampler(std::uint32_t binding,
                                                     const ferrin::RenderSampler* const* samplers,
                                                     std::uint32_t count) {
    const std::uint32_t first = descriptorTotal_;
    // The range keeps a pointer into this copy, so it must stay unmodified while the description
    // is in use.
    const auto& copy = samplerArrays_.emplace_back(samplers, samplers + count);
    ferrin::RenderDescriptorRange range;
    range.type = ferrin::RenderDescriptorRangeType::SAMPLER;
    range.count = count;
    range.binding = binding;
    range.immutableSampler = copy.data();
    ranges_.push_back(range);
    descriptorTotal_ += count;
    return first;
}

void DescriptorSetBase::create(ferrin::RenderDevice* device, bool lastRangeIsBoundless,
                               std::uint32_t boundlessRangeSize) {
    // Taken only now because adding a range may reallocate the vector and leave an earlier pointer
    // dangling.
    description_.descriptorRanges = ranges_.empty() ? nullptr : ranges_.data();
    description_.descriptorRangesCount = static_cast<std::uint32_t>(ranges_.size());
    description_.lastRangeIsBoundless = lastRangeIsBoundless;
    description_.boundlessRangeSize = boundlessRangeSize;
    if (device != nullptr) {
        descriptorSet_ = device->createDescriptorSet(description_);
    }
}

} // namespace Lumara
