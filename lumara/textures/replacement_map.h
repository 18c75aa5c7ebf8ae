// The texture cache's replacement state: the loaded packs with the tables their databases resolved
// into, the replacement textures loaded from them, the low-mip stand-ins, the pool that keeps loaded
// replacements resident within a byte budget (releasing those longest unused first), and the
// database of the one editable pack. It has no lock: the cache calls it under its texture-map mutex.
#pragma once

#include "lumara/app/file_system.h"
#include "lumara/textures/low_mip_cache.h"
#include "lumara/textures/replacement_database.h"
#include "lumara/textures/replacement_packs.h"
#include "lumara/textures/resolved_replacement.h"
#include "lumara/textures/texture.h"

#include <cstdint>
#include <iosfwd>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Lumara {

class ReplacementMap {
public:
    struct LoadedTexture {
        uint32_t packIndex = 0;
        std::string relativePath;
        std::unique_ptr<Texture> texture;
        uint32_t references = 0; // texture-map slots showing it (evictable textures only)
        std::optional<std::list<Texture*>::iterator> unusedEntry; // while no slot shows it
    };

    // Replacement textures loaded from pack files, by hashRelativePath.
    std::unordered_map<uint64_t, LoadedTexture> loadedTextureMap;
    // The evictable ones among them; preloaded textures are never evicted.
    std::unordered_map<const Texture*, uint64_t> textureToLoadedMap;
    // Evictable textures no slot shows, the most recently released first.
    std::list<Texture*> unusedTextureList;
    std::vector<uint32_t> hashVersions; // the distinct hash versions of the packs' databases, ascending
    LowMipCacheTable lowMipCacheTextures;

    // One element each per pack, in pack order; replaced or emptied together.
    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    std::vector<ResolvedPathMap> resolvedPathMaps;
    std::vector<uint32_t> packHashVersions;           // 0 for a pack without a usable database
    std::vector<ReplacementPathSet> streamedPathSets; // paths handed to the stream workers
    std::vector<std::unordered_multimap<std::string, ResolvedReplacement>> pendingStreamMaps;

    std::vector<ReplacementDirectory> directories; // the sources of the last load, as given
    uint64_t poolUsedSize = 0;   // loaded replacements in use, preloaded and low-mip ones included
    uint64_t poolCachedSize = 0; // every loaded replacement the pool holds
    uint64_t poolMaxSize = 0;
    uint64_t generation = 0;      // counts the clears: work found for earlier packs is dropped
    ReplacementDatabase database; // the single loaded folder's: what edits change and saving writes
    bool databaseEditable = false;

    // XXH3 of the pack index (4 bytes, little-endian) followed by the path.
    static uint64_t hashRelativePath(uint32_t packIndex, const std::string& relativePath);

    // Registers a texture just loaded from a pack file, which must not be loaded already. An evictable
    // one enters the pool unused; a preloaded one is counted into the pool by the caller.
    void addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t packIndex,
                          const std::string& relativePath, bool evictable);
    Texture* getLoadedTexture(uint32_t packIndex, const std::string& relativePath) const;
    // A texture-map slot starts or stops showing an evictable loaded texture.
    void acquireTexture(const Texture* texture);
    void releaseTexture(const Texture* texture);
    // Moves unused textures, longest unused first, into the release list while the pool holds more
    // than its budget; their files may be streamed again.
    void evict(std::vector<std::unique_ptr<Texture>>& releaseList);
    // Moves every texture into the release list and empties every table; the budget and the database
    // stay.
    void clear(std::vector<std::unique_ptr<Texture>>& releaseList);

    // Prints the database as its file holds it, indented by 4; false, after "JSON writing error: %s\n"
    // on standard error for a text the JSON library cannot encode, or when the stream failed.
    bool saveDatabase(std::ostream& stream) const;
    // Keeps the database entries that have a path or that resolved to a file of the first pack.
    void removeUnusedEntriesFromDatabase();
};

} // namespace Lumara
