// A memory pool: buffers and textures made through it share its memory blocks.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_descriptions.h"
#include "ferrin/render_texture.h"

#include <memory>

namespace ferrin {

class RenderPool {
public:
    virtual ~RenderPool() = default;

    // As the device's operations, but allocated from the pool's memory.
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
};

} // namespace ferrin
