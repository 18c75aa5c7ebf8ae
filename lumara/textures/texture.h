// The renderer's record of one GPU texture: a texture made from texture memory for a hash, or an
// image loaded from a file (replacements, menu images). The loaders record their copies into the
// caller's command list and leave the upload buffer with the caller, who keeps it until the copy ran.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_command_list.h"
#include "ferrin/render_device.h"
#include "ferrin/render_format.h"
#include "ferrin/render_texture.h"
#include "lumara/frame/load_operation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Lumara {

struct Texture {
    uint64_t creationFrame = 0;                     // 0 for loaded images
    std::unique_ptr<ferrin::RenderTexture> texture; // none for a raw texture-memory texture
    std::unique_ptr<ferrin::RenderTexture> tmem;    // R8_UINT, one texel per TMEM byte
    ferrin::RenderFormat format = ferrin::RenderFormat::UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    TileDescriptor loadTile;
    uint32_t mipmaps = 0;
    uint64_t memorySize = 0; // bytes of the upload data
    std::vector<uint8_t> bytesTMEM;
    bool decodeTMEM = false;
    // Members go in reverse order: the TMEM bytes, then `tmem`, then `texture`.

    // An 8-bit RGBA image of rowPitch-byte rows; the texture is left in the copy-destination layout.
    void setRGBA32(ferrin::RenderDevice* device, ferrin::RenderCommandList* commandList,
                   const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowPitch,
                   std::unique_ptr<ferrin::RenderBuffer>& uploadBuffer);
    // A DDS file with all its mips; false (and nothing recorded) for a file that is not a usable DDS
    // file or whose format has no render format. The texture is left in the copy-destination layout.
    bool setDDS(ferrin::RenderDevice* device, ferrin::RenderCommandList* commandList, const uint8_t* bytes,
                size_t size, std::unique_ptr<ferrin::RenderBuffer>& uploadBuffer);
};

} // namespace Lumara
