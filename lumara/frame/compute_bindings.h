// Binding a workload's buffers to the descriptor sets of the frame's compute passes: buffer pairs
// through one of their formatted views, plain buffers as structured buffers of fixed-size elements.
#pragma once

#include "ferrin/render_descriptor_set.h"
#include "lumara/frame/buffer_pair.h"

#include <cstddef>
#include <cstdint>

namespace Lumara {

// The pair's view at the index, or null when it has fewer views.
inline const ferrin::RenderBufferFormattedView* formattedViewOf(const BufferPair& pair, size_t index) {
    return index < pair.views.size() ? pair.views[index].get() : nullptr;
}

inline void bindFormatted(ferrin::RenderDescriptorSet* set, uint32_t slot, const BufferPair& pair, size_t view = 0) {
    set->setBuffer(slot, pair.destinationBuffer.get(), 0, nullptr, formattedViewOf(pair, view));
}

inline void bindStructured(ferrin::RenderDescriptorSet* set, uint32_t slot, const ferrin::RenderBuffer* buffer,
                           uint32_t stride) {
    const ferrin::RenderBufferStructuredView view{stride, 0};
    set->setBuffer(slot, buffer, 0, &view, nullptr);
}

} // namespace Lumara
