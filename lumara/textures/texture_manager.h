// Between the display-list state and the texture cache: names every texture a draw samples by its
// hash, hands each hash to the cache once until the cache evicts it, and writes the dump files of
// what it hashes while a dump folder is set. Used only on the thread that interprets display lists.
#pragma once

#include "lumara/frame/load_operation.h"
#include "lumara/textures/texture_upload.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

namespace Lumara {

// What the texture manager reads of the display-list state.
struct TextureSource {
    static constexpr uint32_t tmemSize = 4096;
    static constexpr uint32_t tmemWordCount = 512;

    const uint8_t* tmem = nullptr;                     // tmemSize bytes
    const uint8_t* rdram = nullptr;                    // guest memory as the renderer holds it
    uint32_t rdramSize = 0;                            // bytes of guest memory that may be read
    const LoadOperation* loadsByTMEMAddress = nullptr; // the load recorded last per TMEM word
    const std::filesystem::path* dumpFolder = nullptr; // null or empty while dumping is off

    bool dumping() const { return dumpFolder != nullptr && !dumpFolder->empty(); }
};

class TextureManager {
public:
    // For a tile the state already knows by a replacement hash: requests it when it is new. No dump.
    void useReplacementHash(TextureUploadQueue& cache, uint64_t creationFrame, uint32_t width,
                            uint32_t height, uint64_t hash);
    // The hash of byteCount raw TMEM bytes from offset, with the offset and count themselves, so
    // equal bytes at two places hash apart. A new hash is requested as the whole raw TMEM; a width
    // and height in 1 to 4,096 are dumped (palette areas pass 0 and are not).
    uint64_t uploadTMEMBytes(const TextureSource& source, const TileDescriptor& tile,
                             TextureUploadQueue& cache, uint64_t creationFrame, uint16_t offset,
                             uint16_t byteCount, uint32_t width, uint32_t height, uint32_t tlut);
    // The tile's current TMEM hash; a new one is requested for decoding on the GPU. Dumped while
    // dumping is on.
    uint64_t uploadTile(const TextureSource& source, const TileDescriptor& tile, TextureUploadQueue& cache,
                        uint64_t creationFrame, uint32_t width, uint32_t height, uint32_t tlut);
    // Forgets hashes the cache evicted, so that they are requested again when they come back.
    void removeHashes(const std::vector<uint64_t>& hashes);

    // Writes the dump files of the texture into the source's dump folder, once per dumping period
    // (texture_dump.cpp). A file that cannot be written is skipped.
    void dumpTexture(uint64_t hash, const TextureSource& source, const TileDescriptor& tile, uint16_t width,
                     uint16_t height, uint32_t tlut);
    // A new dumping period: every texture is dumped again.
    void startDumping() { dumpedHashes.clear(); }

    std::set<uint64_t> uploadedHashes; // handed to the cache and not evicted since
    std::set<uint64_t> dumpedHashes;   // dumped in the current dumping period
};

} // namespace Lumara
