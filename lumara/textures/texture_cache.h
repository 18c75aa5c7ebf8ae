// Stand-in for the texture cache: it holds no replacement packs, so no texture hash has a
// replacement. The cache with its upload threads, replacement maps and eviction replaces it behind
// this header; the image loader it shares with the menus is already the real one.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_command_list.h"
#include "ferrin/render_device.h"
#include "lumara/textures/texture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Lumara {

class TextureCache {
public:
    // A texture from the bytes of a DDS or PNG file, its copy recorded into the command list; null
    // for bytes that are neither or do not decode. The caller keeps the upload buffer until the copy ran.
    static std::unique_ptr<Texture> loadTextureFromBytes(ferrin::RenderDevice* device,
                                                         ferrin::RenderCommandList* commandList,
                                                         const uint8_t* bytes, size_t size,
                                                         std::unique_ptr<ferrin::RenderBuffer>& uploadBuffer);

    // Whether a loaded replacement pack has an entry for the hash: never, as the stand-in loads none.
    bool hasReplacement(uint64_t hash) const;
};

} // namespace Lumara
