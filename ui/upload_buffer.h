// A host-visible buffer that a frame's draws append their vertices or indices to while it stays
// mapped. A draw that does not fit replaces it by one of one and a half times the bytes needed; the
// replaced buffer is retired (draws recorded earlier in the frame still read it) until the next frame.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_device.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zanthui {

struct UploadBuffer {
    std::unique_ptr<ferrin::RenderBuffer> buffer;
    std::uint32_t capacity = 0;
    std::uint32_t used = 0;
    std::uint8_t* mapped = nullptr;

    // An upload-heap buffer usable as vertex or index buffer, unmapped.
    static UploadBuffer create(ferrin::RenderDevice& device, std::uint32_t capacity);

    void map();
    void unmap();
    // Room for `bytes` at the returned offset of `buffer`, replacing the buffer (mapped at once) when
    // it is too small; false when the size cannot be had (more than 4 GiB, or no buffer).
    bool reserve(ferrin::RenderDevice& device, std::uint32_t bytes, std::vector<UploadBuffer>& retired,
                 std::uint32_t& offset);
};

} // namespace zanthui
