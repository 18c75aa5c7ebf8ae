// The base of every descriptor set of the renderer: a derived constructor lists the set's ranges in
// binding order and keeps each range's first descriptor index in a member named after the shader
// variable. Without a device the object only describes the set (for pipeline layouts); with one it
// also creates the set, which users fill by those indices.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/render_descriptor_set.h"
#include "ferrin/render_device.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace Lumara {

class DescriptorSetBase {
public:
    DescriptorSetBase() = default;
    DescriptorSetBase(const DescriptorSetBase&) = delete;
    DescriptorSetBase& operator=(const DescriptorSetBase&) = delete;
    virtual ~DescriptorSetBase();

    // Points into this object: valid while it lives.
    const ferrin::RenderDescriptorSetDesc& description() const { return description_; }
    // Null when the object was made without a device.
    ferrin::RenderDescriptorSet* get() const { return descriptorSet_.get(); }
    // The number of descriptors of all ranges.
    std::uint32_t descriptorTotal() const { return descriptorTotal_; }

protected:
    // Answers the range's first descriptor index.
    std::uint32_t addRange(ferrin::RenderDescriptorRangeType type, std::uint32_t count, std::uint32_t binding);
    // A sampler range filled at creation; the set keeps its own copy of the pointers.
    std::uint32_t addImmutableSampler(std::uint32_t binding, const ferrin::RenderSampler* const* samplers,
                                      std::uint32_t count);
    // Completes the description and, with a device, creates the set.
    void create(ferrin::RenderDevice* device, bool lastRangeIsBoundless = false,
                std::uint32_t boundlessRangeSize = 0);

private:
    std::list<std::vector<const ferrin::RenderSampler*>> samplerArrays_;
    std::vector<ferrin::RenderDescriptorRange> ranges_;
    ferrin::RenderDescriptorSetDesc description_;
    std::uint32_t descriptorTotal_ = 0;
    std::unique_ptr<ferrin::RenderDescriptorSet> descriptorSet_;
};

} // namespace Lumara
