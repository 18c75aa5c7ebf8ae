// A set of descriptors laid out by a RenderDescriptorSetDesc. A descriptorIndex counts descriptors
// across the set's ranges in order (the first descriptor of range n follows the last of range n-1).
#pragma once

#include "ferrin/render_enums.h"
#include "ferrin/render_forward.h"
#include "ferrin/render_records.h"

#include <cstdint>

namespace ferrin {

class RenderDescriptorSet {
public:
    virtual ~RenderDescriptorSet() = default;

    // bufferSize 0 means the buffer's size; the structured view gives the element stride and first
    // element, the formatted view serves formatted ranges (both may be null). A null buffer leaves
    // the descriptor unchanged.
    virtual void setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer,
                           std::uint64_t bufferSize, const RenderBufferStructuredView* bufferStructuredView,
                           const RenderBufferFormattedView* bufferFormattedView) = 0;
    // textureLayout is the layout the texture will be in when read; a view (may be null) replaces the
    // texture's own full view.
    virtual void setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture,
                            RenderTextureLayout textureLayout, const RenderTextureView* textureView) = 0;
    virtual void setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) = 0;
    virtual void setAccelerationStructure(std::uint32_t descriptorIndex,
                                          const RenderAccelerationStructure* accelerationStructure) = 0;
};

} // namespace ferrin
