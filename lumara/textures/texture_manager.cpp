/*
 * Names textures by hash and queues each new one for the cache. The three request methods share
 * uploadedHashes: the insert both tests and marks a hash, so a repeat queues nothing until
 * removeHashes drops it. The two that read TMEM also offer the texture for dumping.
 */
#include "lumara/textures/texture_manager.h"

#include "lumara/textures/tmem_hash.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <xxhash.h>

namespace Lumara {

namespace {

constexpr uint32_t largestDumpedSize = 4096;

} // namespace

void TextureManager::useReplacementHash(TextureUploadQueue& cache, uint64_t creationFrame, uint32_t width,
                                        uint32_t height, uint64_t hash) {
    if (!uploadedHashes.insert(hash).second) return;
    cache.queueGPUUploadTMEM(hash, creationFrame, nullptr, 0, width, height, 0, TileDescriptor{}, false);
}

uint64_t TextureManager::uploadTMEMBytes(const TextureSource& source, const TileDescriptor& tile,
                                         TextureUploadQueue& cache, uint64_t creationFrame, uint16_t offset,
                                         uint16_t byteCount, uint32_t width, uint32_t height, uint32_t tlut) {
    // The bytes hashed stay within TMEM; the offset and count are hashed as given.
    const uint32_t start = std::min<uint32_t>(offset, TextureSource::tmemSize);
    // An offset of 4000 with a count of 200 hashes 96 bytes.
    const uint32_t count = std::min<uint32_t>(byteCount, TextureSource::tmemSize - start);
    std::array<uint8_t, TextureSource::tmemSize + 4> stream;
    std::memcpy(stream.data(), source.tmem + start, count);
    // Low byte first: offset 0x0800 and count 0x0200 add the bytes 00 08 00 02.
    const uint8_t trailer[4] = {uint8_t(offset), uint8_t(offset >> 8), uint8_t(byteCount),
                                uint8_t(byteCount >> 8)};
    std::memcpy(stream.data() + count, trailer, sizeof trailer);
    const uint64_t hash = XXH3_64bits(stream.data(), count + sizeof trailer);

    if (uploadedHashes.insert(hash).second) {
        cache.queueGPUUploadTMEM(hash, creationFrame, source.tmem, TextureSource::tmemSize, width, height, 0,
                                 TileDescriptor{}, false);
    }
    // The range test comes before the sizes are narrowed to 16 bits.
    if (source.dumping() && width >= 1 && width <= largestDumpedSize && height >= 1 &&
        height <= largestDumpedSize) {
        dumpTexture(hash, source, tile, uint16_t(width), uint16_t(height), tlut);
    }
    return hash;
}

uint64_t TextureManager::uploadTile(const TextureSource& source, const TileDescriptor& tile,
                                    TextureUploadQueue& cache, uint64_t creationFrame, uint32_t width,
                                    uint32_t height, uint32_t tlut) {
    const uint64_t hash = hashTMEM(source.tmem, tile, width, height, tlut, tmemHashCurrentVersion);
    if (uploadedHashes.insert(hash).second) {
        cache.queueGPUUploadTMEM(hash, creationFrame, source.tmem, TextureSource::tmemSize, width, height, tlut,
                                 tile, true);
    }
    // Outside the test for a new hash, so textures uploaded before dumping began are dumped too;
    // dumpTexture itself stops repeats.
    if (source.dumping()) dumpTexture(hash, source, tile, uint16_t(width), uint16_t(height), tlut);
    return hash;
}

void TextureManager::removeHashes(const std::vector<uint64_t>& hashes) {
    // dumpedHashes is left alone: a texture that comes back in the same dumping period is
    // requested again but not dumped again.
    for (uint64_t hash : hashes) uploadedHashes.erase(hash);
}

} // namespace Lumara
