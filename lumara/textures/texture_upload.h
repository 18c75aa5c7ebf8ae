// One request to the texture cache: the texture memory a tile samples, copied, with its hash; and
// the queue such requests go to.
#pragma once

#include "lumara/frame/load_operation.h"

#include <cstddef>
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

// Takes texture upload requests: the texture cache, which the texture manager feeds.
class TextureUploadQueue {
public:
    virtual ~TextureUploadQueue() = default;

    // Queues a texture for a hash the cache does not hold: the bytes (none when null or 0 long) are
    // copied. decodeTMEM makes an RGBA32 image of the tile; otherwise the texture keeps the raw bytes.
    virtual void queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes,
                                    size_t byteCount, uint32_t width, uint32_t height, uint32_t tlut,
                                    const TileDescriptor& loadTile, bool decodeTMEM) = 0;
};

} // namespace Lumara
