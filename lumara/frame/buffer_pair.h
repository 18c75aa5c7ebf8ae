// The two GPU buffers of one uploaded CPU array: a CPU-writable upload buffer the bytes are copied
// into, and the GPU-local buffer that shaders read, with its formatted views. Both only grow and
// survive from batch to batch, so that later uploads copy only the window that changed.
#pragma once

#include "ferrin/render_buffer.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Lumara {

struct BufferPair {
    std::unique_ptr<ferrin::RenderBuffer> uploadBuffer;                    // upload heap, copy source
    std::unique_ptr<ferrin::RenderBuffer> destinationBuffer;               // default heap
    std::vector<std::unique_ptr<ferrin::RenderBufferFormattedView>> views; // of destinationBuffer
    uint64_t allocatedSize = 0; // bytes both buffers were created with

    BufferPair() = default;
    BufferPair(BufferPair&&) noexcept = default;
    // Views go before the buffer they view, which member-wise assignment would release first.
    BufferPair& operator=(BufferPair&& other) noexcept {
        if (this != &other) {
            views.clear();
            uploadBuffer = std::move(other.uploadBuffer);
            destinationBuffer = std::move(other.destinationBuffer);
            views = std::move(other.views);
            allocatedSize = other.allocatedSize;
        }
        return *this;
    }
};

} // namespace Lumara
