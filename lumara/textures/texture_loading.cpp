/*
 * Turns the bytes of a replacement file into a Texture, recording the upload on the caller's
 * command list. The leading bytes choose the path: DDS data goes to setDDS, PNG data is checked,
 * decoded to RGBA and passed to setRGBA32, and other data gives null, as does a failure on either
 * path.
 */
#include "lumara/textures/texture_cache.h"

#include "lumara/textures/dds_header.h"
#include "lumara/textures/image_signature.h"
#include "lumara/textures/png_chunks.h"

#include <stb_image.h>

#include <climits>

namespace Lumara {

std::unique_ptr<Texture>
TextureCache::loadTextureFromBytes(ferrin::RenderDevice* device, ferrin::RenderCommandList* commandList,
                                   const uint8_t* bytes, size_t size,
                                   std::unique_ptr<ferrin::RenderBuffer>& uploadBuffer) {
    if (bytes == nullptr) return nullptr;
    auto texture = std::make_unique<Texture>();
    if (startsAsDds(bytes, size)) {
        if (!texture->setDDS(device, commandList, bytes, size, uploadBuffer)) return nullptr;
        return texture;
    }
    // stb_image takes the length as an int, so a larger size could not be passed on.
    if (!startsAsPng(bytes, size) || size > size_t(INT_MAX)) return nullptr;

    // The sizes come from the file: check them before stb_image allocates for them.
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!pngChunksFit(bytes, size) || stbi_info_from_memory(bytes, int(size), &width, &height, &channels) == 0 ||
        width <= 0 || height <= 0 || uint32_t(width) > ddsMaxDimension || uint32_t(height) > ddsMaxDimension) {
        return nullptr;
    }
    // The last argument forces four channels whatever the file has, which makes the row pitch
    // width * 4: 1024 bytes for 256 pixels.
    stbi_uc* pixels = stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4);
    if (pixels == nullptr) return nullptr;
    texture->setRGBA32(device, commandList, pixels, uint32_t(width), uint32_t(height), uint32_t(width) * 4,
                       uploadBuffer);
    stbi_image_free(pixels);
    return texture;
}

} // namespace Lumara
