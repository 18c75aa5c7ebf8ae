// A buffer and the formatted (texel) view over it.
#pragma once

#include "ferrin/render_format.h"
#include "ferrin/render_records.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ferrin {

class RenderBufferFormattedView {
public:
    virtual ~RenderBufferFormattedView() = default;
};

class RenderBuffer {
public:
    virtual ~RenderBuffer() = default;

    // The buffer's memory (host-visible heaps), or null on failure; readRange (may be null) is a hint.
    virtual void* map(std::uint32_t subresource, const RenderRange* readRange) = 0;
    virtual void unmap(std::uint32_t subresource, const RenderRange* writtenRange) = 0;
    // A view over the whole buffer.
    virtual std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) = 0;
    // A debug name, shown by debugging tools and in the validation layer's messages.
    virtual void setName(const std::string& name) = 0;
    // The buffer's GPU address (needs bufferDeviceAddress on Vulkan).
    virtual std::uint64_t getDeviceAddress() const = 0;
};

} // namespace ferrin
