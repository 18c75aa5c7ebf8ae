// Loading and unloading texture packs in the texture cache, and the replacement pool's budget.
#include "lumara/textures/texture_cache.h"

#include "lumara/textures/low_mip_cache.h"
#include "platform/utf8.h"

#include <cstdio>
#include <set>

namespace Lumara {

namespace {

const std::string lowMipCacheFileName = "lumara-low-mip-cache.bin";

// The preloads of the packs, as long as their files fit the pool's budget next to what it holds; the
// files past it stream instead, with one warning.
std::vector<StreamRequest> preloadRequests(ReplacementMap& map) {
    // Walks the packs in ascending index order and admits a file while the running total stays
    // within the budget. With a budget of 100, 10 cached and files of 50, 45 and 5 in that order,
    // the first brings the total to 60 and the second would make it 105, so the second and the
    // third both stream, although the third alone would fit.
    std::vector<StreamRequest> requests;
    // Starts from what the pool already holds, so low-mip caches counted during the load leave
    // less room for preloads.
    uint64_t planned = map.poolCachedSize;
    bool overBudget = false;
    for (size_t i = 0; i < map.fileSystems.size(); i++) {
        ReplacementPathSet demoted;
        for (const std::string& path : map.streamedPathSets[i]) {
            const uint64_t size = map.fileSystems[i]->getSize(path);
            if (!overBudget && planned + size <= map.poolMaxSize) {
                planned += size;
                requests.push_back({uint32_t(i), path, true, map.generation});
                continue;
            }
            if (!overBudget) {
                std::fprintf(stderr,
                             "Texture packs preload no more than the replacement pool's %.1f MB; the other "
                             "preloaded files stream.\n",
                             double(map.poolMaxSize) / 1048576.0);
            }
            // Stays set for the later packs too, so the warning prints once per load.
            overBudget = true;
            // Collected apart because erasing from the set while the range-for walks it would
            // invalidate its iterators.
            demoted.insert(path);
        }
        if (demoted.empty()) continue;
        for (const std::string& path : demoted) map.streamedPathSets[i].erase(path);
        // Several hashes can resolve to one path, so the whole table is scanned and each preload
        // record naming a demoted file changes to streaming.
        for (auto& [hash, record] : map.resolvedPathMaps[i]) {
            if (record.operation == ReplacementOperation::Preload && demoted.contains(record.relativePath)) {
                record.operation = ReplacementOperation::Stream;
            }
        }
    }
    return requests;
}

} // namespace

bool TextureCache::loadReplacementDirectory(const ReplacementDirectory& source) {
    return loadReplacementDirectories({source});
}

bool TextureCache::loadReplacementDirectories(const std::vector<ReplacementDirectory>& sources) {
    // Must run before the lock below: it takes textureMapMutex itself, and std::mutex is not
    // recursive.
    clearReplacementDirectories();
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& map = textureMap.replacementMap;
    map.directories = sources;

    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    bool editable = false;
    for (const ReplacementDirectory& source : sources) {
        ReplacementPackKind kind = ReplacementPackKind::Zip;
        std::unique_ptr<FileSystem> fileSystem = openReplacementPack(source, kind);
        // Leaves before the command list is begun and before any opened pack moves into the map.
        if (!fileSystem) return false;
        // The size test makes this false on every pass when there are several sources, so
        // overwriting it per source does no harm.
        editable = kind == ReplacementPackKind::Directory && sources.size() == 1;
        fileSystems.push_back(std::move(fileSystem));
    }
    map.databaseEditable = editable;
    const size_t packCount = fileSystems.size();
    std::vector<ResolvedPathMap> resolvedPathMaps(packCount);
    std::vector<uint32_t> packHashVersions(packCount, 0);
    std::vector<ReplacementPathSet> preloadSets(packCount);
    std::set<uint32_t> versionsInUse;

    std::vector<std::unique_ptr<ferrin::RenderBuffer>> lowMipUploads;
    std::vector<uint8_t> lowMipBytes;
    uint64_t lowMipByteCount = 0;
    loaderCommandList_->begin();
    // Visits the last pack first. The decrement inside the condition keeps the unsigned index from
    // wrapping: two packs give 1 then 0, and none skips the loop.
    for (size_t i = packCount; i-- > 0;) {
        FileSystem& fileSystem = *fileSystems[i];
        ReplacementDatabase database;
        packHashVersions[i] = loadReplacementDatabase(fileSystem, sources[i].path, uint32_t(i), database,
                                                      resolvedPathMaps[i], preloadSets[i]);
        if (packHashVersions[i] != 0) {
            // The set removes duplicates and sorts, so packs with versions 3, 2 and 3 leave 2 and
            // 3 in hashVersions. A pack reporting 0 adds nothing.
            versionsInUse.insert(packHashVersions[i]);
            if (editable) map.database = std::move(database);
        }
        const FileRead read = fileSystem.readWhole(lowMipCacheFileName, maxLowMipCacheSize, lowMipBytes);
        // The low-mip cache is optional: a missing or empty file is passed over silently, while
        // other read failures are reported and the pack still loads without it.
        if (read == FileRead::Missing || (read == FileRead::Ok && lowMipBytes.empty())) continue;
        const std::string shown = zanth::platform::escaped_path(sources[i].path);
        if (read != FileRead::Ok) {
            std::fprintf(
                stderr, "%s: Failed to load low mip cache (%s).\n", shown.c_str(),
                unreadableFileReason(fileSystem, lowMipCacheFileName, read, maxLowMipCacheSize).c_str());
            continue;
        }
        // Each cache gets its own upload buffer, kept in the vector because the recorded copies
        // read from it until the fence wait below.
        lowMipUploads.emplace_back();
        if (!loadLowMipCache(copyWorker_->device, loaderCommandList_.get(), lowMipBytes.data(),
                             lowMipBytes.size(), lowMipUploads.back(), map.lowMipCacheTextures,
                             lowMipByteCount)) {
            std::fprintf(stderr, "%s: Failed to load low mip cache.\n", shown.c_str());
        }
    }
    loaderCommandList_->end();
    if (!map.lowMipCacheTextures.empty()) {
        const ferrin::RenderCommandList* lists[] = {loaderCommandList_.get()};
        copyWorker_->commandQueue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, loaderFence_.get());
        // Blocks until the copies have run; only then may the upload buffers be released.
        copyWorker_->commandQueue->waitForCommandFence(loaderFence_.get());
        map.poolUsedSize += lowMipByteCount;
        map.poolCachedSize += lowMipByteCount;
    }
    map.hashVersions.assign(versionsInUse.begin(), versionsInUse.end());
    lowMipUploads.clear();

    // The map has to own the packs before the preloads are planned, since preloadRequests reads
    // file sizes and resolved tables from it. All these vectors share the pack index.
    map.fileSystems = std::move(fileSystems);
    map.resolvedPathMaps = std::move(resolvedPathMaps);
    map.packHashVersions = std::move(packHashVersions);
    map.streamedPathSets = preloadSets;
    map.pendingStreamMaps.assign(packCount, {});

    std::vector<StreamRequest> preloads = preloadRequests(map);
    if (!preloads.empty()) {
        queueStreamRequests(std::move(preloads));
        // Passing true here would drop the preloads just queued.
        waitForStreamWorkers(false);
    }
    refreshReplacements(true, 0);
    return true;
}

void TextureCache::clearReplacementDirectories() {
    // A first wait without textureMapMutex, so that most of the waiting does not hold up other
    // users of the map.
    waitForStreamWorkers(true);
    {
        std::lock_guard<std::mutex> lock(streamStatsMutex_);
        streamLoadTimeTotal_ = 0;
        streamLoadCount_ = 0;
    }
    {
        // This lock is released before textureMapMutex is taken. refreshReplacements nests them
        // the other way, map mutex outside, so holding both here could deadlock.
        std::lock_guard<std::mutex> lock(uploadQueueMutex_);
        streamedTextures_.clear();
    }
    std::lock_guard<std::mutex> lock(textureMapMutex);
    // The thread may have asked for a file since the wait; it must not read a pack being closed.
    waitForStreamWorkers(true);
    textureMap.clearReplacements();
    textureMap.replacementMap.clear(textureMap.texturesToDelete);
    // Moves what both clears released to the deferred list, because frames in flight may still
    // sample those textures.
    takeReleasedTextures();
}

void TextureCache::refreshReplacements(bool clearPending, uint64_t onlyHash) {
    // Lookups are gathered first, so the upload queue's mutex is held only while they are
    // appended.
    std::vector<ResolvedReplacement> resolved;
    for (uint32_t slot = 0; slot < textureMap.textures.size(); slot++) {
        const Texture* texture = textureMap.textures[slot].get();
        if (slot == TextureMap::neutralSlot || texture == nullptr) continue;
        resolveReplacements(textureMap.hashes[slot], texture->width, texture->height, texture->tlut,
                            texture->loadTile, texture->bytesTMEM, texture->decodeTMEM, resolved, onlyHash);
    }
    {
        std::lock_guard<std::mutex> lock(uploadQueueMutex_);
        if (clearPending) pendingReplacements_.clear();
        for (ResolvedReplacement& record : resolved) {
            // The generation ties the lookup to the packs it was resolved from, so it can be
            // recognised as stale once they change.
            pendingReplacements_.push_back({std::move(record), textureMap.replacementMap.generation});
        }
    }
    uploadQueueChanged_.notify_all();
}

bool TextureCache::hasReplacement(uint64_t hash) const {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    for (const ResolvedPathMap& table : textureMap.replacementMap.resolvedPathMaps) {
        if (table.contains(hash)) return true;
    }
    return false;
}

void TextureCache::setReplacementPoolMaxSize(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    // Only stores the number. Preloads are measured against it during a load, so raising it later
    // does not turn demoted files back into preloads.
    textureMap.replacementMap.poolMaxSize = bytes;
}

void TextureCache::getReplacementPoolStats(uint64_t& used, uint64_t& cached, uint64_t& max) {
    // One lock covers all three reads, so the figures belong to the same moment.
    std::lock_guard<std::mutex> lock(textureMapMutex);
    used = textureMap.replacementMap.poolUsedSize;
    cached = textureMap.replacementMap.poolCachedSize;
    max = textureMap.replacementMap.poolMaxSize;
}

} // namespace Lumara
