// One request to the texture cache: the texture memory a tile samples, copied, with its hash.
#pragma once

#include "lumara/frame/load_operation.h"

#include <cstdint>
#include <vector>

namespace Lumara {

struct TextureUpload {
    uint64_t hash = 0;
    uint64_t creationFrame = 0; // the submission frame of the request
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    TileDescriptor loadTile;
    std::vector<uint8_t> bytesTMEM; // empty when only the hash is known
    bool decodeTMEM = false;        // decode the bytes into an RGBA32 image
};

} // namespace Lumara
