/*
 * Does the bookkeeping for loaded replacement textures and for saving or pruning the editable
 * database. A texture is owned by its loadedTextureMap entry; evictable ones also have a reverse
 * lookup by pointer and, while no slot shows them, a place in unusedTextureList. acquireTexture
 * and releaseTexture move them out of and into that list, and evict takes from its back. Removed
 * textures are handed to the caller's release list instead of being destroyed here.
 */
#include "lumara/textures/replacement_map.h"

#include <nlohmann/json.hpp>
#include <xxhash.h>

#include <cstdio>
#include <cstring>
#include <iomanip>
#include <ostream>

namespace Lumara {

uint64_t ReplacementMap::hashRelativePath(uint32_t packIndex, const std::string& relativePath) {
    std::vector<uint8_t> bytes(4 + relativePath.size());
    for (int i = 0; i < 4; i++) {
        // Lowest byte first whatever the host's byte order: pack index 258 gives 2, 1, 0, 0. The
        // prefix gives the same path in two packs different hash input.
        bytes[size_t(i)] = uint8_t(packIndex >> (8 * i));
    }
    std::memcpy(bytes.data() + 4, relativePath.data(), relativePath.size());
    return XXH3_64bits(bytes.data(), bytes.size());
}

void ReplacementMap::addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t packIndex,
                                      const std::string& relativePath, bool evictable) {
    const uint64_t key = hashRelativePath(packIndex, relativePath);
    LoadedTexture& entry = loadedTextureMap[key];
    entry.packIndex = packIndex;
    entry.relativePath = relativePath;
    entry.texture = std::move(texture);
    // A preloaded texture gets no reverse lookup, so acquireTexture and releaseTexture must not be
    // called for it: their at() would throw.
    if (!evictable) {
        return;
    }
    Texture* added = entry.texture.get();
    unusedTextureList.push_front(added);
    entry.unusedEntry = unusedTextureList.begin();
    textureToLoadedMap[added] = key;
    poolCachedSize += added->memorySize;
}

Texture* ReplacementMap::getLoadedTexture(uint32_t packIndex, const std::string& relativePath) const {
    const auto found = loadedTextureMap.find(hashRelativePath(packIndex, relativePath));
    return found == loadedTextureMap.end() ? nullptr : found->second.texture.get();
}

void ReplacementMap::acquireTexture(const Texture* texture) {
    LoadedTexture& entry = loadedTextureMap.at(textureToLoadedMap.at(texture));
    // Only the first slot changes the list and the used size; a texture shown by three slots
    // counts once. The stored iterator makes the removal constant-time.
    if (entry.references == 0) {
        unusedTextureList.erase(*entry.unusedEntry);
        entry.unusedEntry.reset();
        poolUsedSize += texture->memorySize;
    }
    entry.references += 1;
}

// Must pair with an earlier acquireTexture, as the unsigned count would wrap below 0.
void ReplacementMap::releaseTexture(const Texture* texture) {
    LoadedTexture& entry = loadedTextureMap.at(textureToLoadedMap.at(texture));
    entry.references -= 1;
    if (entry.references == 0) {
        unusedTextureList.push_front(entry.texture.get());
        entry.unusedEntry = unusedTextureList.begin();
        poolUsedSize -= texture->memorySize;
    }
}

void ReplacementMap::evict(std::vector<std::unique_ptr<Texture>>& releaseList) {
    // With a budget of 100, 130 cached and unused sizes 20 and 15 from the back, both go (110,
    // then 95). Textures in use are not in the list, so the pool can stay above budget once it is
    // empty.
    while (poolCachedSize > poolMaxSize && !unusedTextureList.empty()) {
        Texture* texture = unusedTextureList.back();
        const auto key = textureToLoadedMap.find(texture);
        const auto found = loadedTextureMap.find(key->second);
        LoadedTexture& entry = found->second;
        if (entry.packIndex < streamedPathSets.size()) {
            // Forgetting the path lets the file be streamed again when it is next needed.
            streamedPathSets[entry.packIndex].erase(entry.relativePath);
        }
        poolCachedSize -= texture->memorySize;
        // Ownership moves out before the map entry is erased, which would otherwise destroy the
        // texture. poolUsedSize needs no change, since an unused texture is not counted there.
        releaseList.push_back(std::move(entry.texture));
        loadedTextureMap.erase(found);
        textureToLoadedMap.erase(key);
        unusedTextureList.pop_back();
    }
}

void ReplacementMap::clear(std::vector<std::unique_ptr<Texture>>& releaseList) {
    for (auto& [key, entry] : loadedTextureMap) {
        releaseList.push_back(std::move(entry.texture));
    }
    for (auto& [path, lowMip] : lowMipCacheTextures) {
        releaseList.push_back(std::move(lowMip.texture));
    }
    loadedTextureMap.clear();
    textureToLoadedMap.clear();
    unusedTextureList.clear();
    lowMipCacheTextures.clear();
    hashVersions.clear();
    directories.clear();
    fileSystems.clear();
    resolvedPathMaps.clear();
    packHashVersions.clear();
    streamedPathSets.clear();
    pendingStreamMaps.clear();
    // Cleared along with the vectors, because the editing methods take this flag as proof that
    // element 0 exists.
    databaseEditable = false;
    generation += 1;
    poolUsedSize = 0;
    poolCachedSize = 0;
}

bool ReplacementMap::saveDatabase(std::ostream& stream) const {
    try {
        // The JSON library takes the stream's width as its indentation, and throws on strings that
        // are not valid UTF-8.
        stream << std::setw(4) << database.toJson();
    } catch (const nlohmann::json::exception& exception) {
        std::fprintf(stderr, "JSON writing error: %s\n", exception.what());
        return false;
    }
    return !stream.bad();
}

void ReplacementMap::removeUnusedEntriesFromDatabase() {
    std::vector<ReplacementTexture> kept;
    for (const ReplacementTexture& entry : database.textures) {
        // An entry with a path stays even if its file was not found; one without a path needs a
        // record in the first pack's table.
        bool keep = !entry.path.empty();
        if (!keep && !resolvedPathMaps.empty()) {
            const auto found =
                resolvedPathMaps[0].find(ReplacementDatabase::stringToHash(entry.hashes.lumara));
            keep = found != resolvedPathMaps[0].end() && !found->second.relativePath.empty();
        }
        if (keep) {
            kept.push_back(entry);
        }
    }
    database.textures = std::move(kept);
    // Removal shifts positions: dropping entry 1 of three moves entry 2 to 1, so the old index
    // would point at the wrong entries.
    database.buildHashIndex();
}

} // namespace Lumara
