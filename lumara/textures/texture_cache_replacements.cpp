// The texture-cache thread's side of texture packs: looking textures up in the loaded packs, loading
// or streaming the replacement files, and taking in what the stream workers loaded.
#include "lumara/textures/texture_cache.h"

#include "lumara/textures/tmem_hash.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Lumara {

namespace {

// Holds only a raw pointer to the GPU texture, so the Texture must outlive the list this barrier
// is put in.
ferrin::RenderTextureBarrier readyForShaders(Texture* texture) {
    return {texture->texture.get(), ferrin::RenderTextureLayout::SHADER_READ};
}

} // namespace

// Appends at most one record to resolved: the one from the last loaded pack that knows the
// texture. Packs are asked by the hash their own version gives, while the record handed out
// carries the texture's current hash. A nonzero restrictHash limits the search to packs in which
// the texture has exactly that hash.
void TextureCache::resolveReplacements(uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut,
                                       const TileDescriptor& loadTile, const std::vector<uint8_t>& bytesTMEM,
                                       bool decodeTMEM, std::vector<ResolvedReplacement>& resolved,
                                       uint64_t restrictHash) {
    const ReplacementMap& map = textureMap.replacementMap;
    if (map.resolvedPathMaps.empty()) return;
    // The texture's hash in each version a pack uses, made once. Versions before the current one hash
    // the decoded tile's texture memory again; a request without it keeps its own hash.
    std::array<std::optional<uint64_t>, tmemHashCurrentVersion + 1> versionHashes;
    // Zero-filled, so a request with fewer than tmemSize bytes is hashed as if padded with zeros;
    // hashTMEM is passed no length.
    std::array<uint8_t, tmemSize> tmem{};
    const auto hashIn = [&](uint32_t version) {
        if (version >= versionHashes.size() || !decodeTMEM || version >= tmemHashCurrentVersion) return hash;
        // Filled on first demand: two packs of the same older version cost one hash, and packs of
        // the current version cost none.
        if (!versionHashes[version]) {
            std::copy_n(bytesTMEM.begin(), std::min(bytesTMEM.size(), tmemSize), tmem.begin());
            versionHashes[version] = hashTMEM(tmem.data(), loadTile, width, height, tlut, version);
        }
        return *versionHashes[version];
    };
    // Counts down so that later packs win: with three packs j runs 2, 1, 0. The test comes before
    // the decrement, which ends the loop at 0 although size_t cannot go negative.
    for (size_t j = map.resolvedPathMaps.size(); j-- > 0;) {
        const uint64_t packHash = hashIn(map.packHashVersions[j]);
        if (restrictHash != 0 && packHash != restrictHash) continue;
        const auto found = map.resolvedPathMaps[j].find(packHash);
        if (found == map.resolvedPathMaps[j].end()) continue;
        ResolvedReplacement record = found->second;
        // The pack's record was found under packHash, which may be of an older version. The
        // install looks the texture up by its current hash, so that one is put in.
        record.hash = hash;
        resolved.push_back(std::move(record));
        return;
    }
}

// Takes in the workers' finished files: each accepted texture joins the loaded textures, gets a
// barrier in ready, and releases the records that waited for its path into toApply. Passing those
// to applyReplacements installs the full texture, as the lookup by path then finds it.
void TextureCache::registerStreamedTextures(std::vector<StreamedTexture>& streamed,
                                            std::vector<PendingReplacement>& toApply,
                                            std::vector<ferrin::RenderTextureBarrier>& ready) {
    ReplacementMap& map = textureMap.replacementMap;
    for (StreamedTexture& entry : streamed) {
        // A file of packs unloaded since, or one the thread loaded itself meanwhile, is not kept.
        if (entry.generation != map.generation || entry.packIndex >= map.pendingStreamMaps.size() ||
            map.getLoadedTexture(entry.packIndex, entry.relativePath) != nullptr) {
            textureMap.texturesToDelete.push_back(std::move(entry.texture));
            continue;
        }
        // Taken before the move below leaves entry.texture empty; the size and barrier code still
        // needs the texture.
        Texture* texture = entry.texture.get();
        map.addLoadedTexture(std::move(entry.texture), entry.packIndex, entry.relativePath, !entry.preload);
        if (entry.preload) {
            map.poolUsedSize += texture->memorySize;
            map.poolCachedSize += texture->memorySize;
        }
        ready.push_back(readyForShaders(texture));
        // Several textures can wait for one file, so the whole range of equal paths is copied out.
        // It is erased only after the loop, which still walks its iterators, and so that no record
        // is applied twice.
        auto& waiting = map.pendingStreamMaps[entry.packIndex];
        const auto [first, last] = waiting.equal_range(entry.relativePath);
        for (auto it = first; it != last; ++it) toApply.push_back({it->second, map.generation});
        waiting.erase(first, last);
    }
    takeReleasedTextures();
}

// Each record ends in one of three ways: its file is already loaded and is installed, it is to be
// streamed and waits, perhaps behind a low-mip texture, or it is loaded here and now. A failed
// load skips just that record. When two records name one file, the first loads it and the second
// finds it loaded.
void TextureCache::applyReplacements(const std::vector<PendingReplacement>& toApply,
                                     ferrin::RenderCommandList* copyList,
                                     std::vector<ferrin::RenderTextureBarrier>& ready,
                                     std::vector<ReplacementInstall>& installs) {
    ReplacementMap& map = textureMap.replacementMap;
    std::vector<StreamRequest> streamRequests;
    for (const PendingReplacement& pending : toApply) {
        const ResolvedReplacement& record = pending.record;
        // Found for packs that are gone.
        if (pending.generation != map.generation || record.packIndex >= map.fileSystems.size()) continue;
        Texture* texture = map.getLoadedTexture(record.packIndex, record.relativePath);
        bool refCounted = texture != nullptr && map.textureToLoadedMap.contains(texture);
        if (texture == nullptr && record.operation == ReplacementOperation::Stream) {
            // Low-mip textures are looked up by path alone, without the pack index.
            const auto lowMip = map.lowMipCacheTextures.find(record.relativePath);
            if (lowMip != map.lowMipCacheTextures.end()) {
                texture = lowMip->second.texture.get();
                // The barrier is needed only at the first use; later records that share this
                // low-mip texture find it already readable.
                if (!lowMip->second.used) {
                    ready.push_back(readyForShaders(texture));
                    lowMip->second.used = true;
                }
            }
            // The set lets a path be requested once per pack, however many textures want it.
            if (map.streamedPathSets[record.packIndex].insert(record.relativePath).second) {
                streamRequests.push_back({record.packIndex, record.relativePath, false, map.generation});
            }
            // Recorded even when the request was already made, because registerStreamedTextures
            // applies just the records waiting here. Without this entry the texture would stay on
            // its low-mip version or have no replacement.
            map.pendingStreamMaps[record.packIndex].emplace(record.relativePath, record);
            refCounted = false;
        } else if (texture == nullptr) {
            FileSystem& fileSystem = *map.fileSystems[record.packIndex];
            const uint64_t size = fileSystem.getSize(record.relativePath);
            if (size == 0 || size > maxReplacementImageSize) continue;
            replacementFileBuffer_.resize(size);
            if (!fileSystem.load(record.relativePath, replacementFileBuffer_.data(), size)) continue;
            // The upload buffer is kept in a member because the copy recorded on copyList reads it
            // when the list runs, after this call.
            replacementUploadBuffers_.emplace_back();
            std::unique_ptr<Texture> loaded =
                loadTextureFromBytes(copyWorker_->device, copyList, replacementFileBuffer_.data(), size,
                                     replacementUploadBuffers_.back());
            if (!loaded) continue;
            texture = loaded.get();
            map.addLoadedTexture(std::move(loaded), record.packIndex, record.relativePath, true);
            ready.push_back(readyForShaders(texture));
            refCounted = true;
        }
        // Still null for a streamed file without a low-mip texture; that record is installed once
        // the file arrives.
        if (texture != nullptr) {
            installs.push_back(
                {record.hash, texture, record.shift == ReplacementShift::Half, refCounted, map.generation});
        }
    }
    if (!streamRequests.empty()) queueStreamRequests(std::move(streamRequests));
}

} // namespace Lumara
