// A framebuffer: colour attachments and an optional depth attachment that draws and clears target.
#pragma once

#include <cstdint>

namespace ferrin {

class RenderFramebuffer {
public:
    virtual ~RenderFramebuffer() = default;

    // Of the first colour attachment, or of the depth attachment when there is no colour attachment.
    virtual std::uint32_t getWidth() const = 0;
    virtual std::uint32_t getHeight() const = 0;
};

} // namespace ferrin
