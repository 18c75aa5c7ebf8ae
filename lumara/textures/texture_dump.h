// Texture dumps for pack authors: per texture hash the raw TMEM, the guest-memory bytes its texture
// and palette were loaded from and JSON descriptions of those loads and of the sampled tile, all
// named after the hash. TextureManager::dumpTexture writes them; these are its parts.
#pragma once

#include "lumara/frame/load_operation.h"

#include <cstdint>
#include <string>

namespace Lumara {

// "%016llx.v5": what every dump file of the texture starts with.
std::string textureDumpBaseName(uint64_t hash);

// A range of guest memory to dump, already cut to what guest memory holds; length 0 writes nothing.
struct DumpRange {
    uint32_t start = 0;
    uint32_t length = 0;
};

// The bytes the load filled TMEM from, widened to the rows the tile samples (width and height in
// texels).
DumpRange textureSourceRange(const LoadOperation& load, const TileDescriptor& tile, uint16_t width,
                             uint16_t height, uint32_t rdramSize);
// The TMEM word whose recorded load holds the tile's palette: the tile's 16-entry bank for 4-bit
// texels, else the whole upper half.
uint32_t paletteLoadWord(const TileDescriptor& tile);
DumpRange paletteSourceRange(const LoadOperation& load, uint32_t rdramSize);

// The JSON files' contents: sorted keys, four-space indentation and a closing line break.
std::string loadDescriptionJSON(const LoadOperation& load);
std::string tileDescriptionJSON(const TileDescriptor& tile, uint16_t width, uint16_t height, uint32_t tlut);

} // namespace Lumara
