// Adding a replacement from the inspector: a file of the single folder pack becomes the replacement
// of one texture hash, in the pack's database and on screen from the thread's next cycle.
#include "lumara/textures/texture_cache.h"

#include <algorithm>

namespace Lumara {

namespace {

// The database keeps paths without the image extension: the pack finds ".dds" before ".png".
std::string withoutImageExtension(const std::string& path) {
    for (const char* extension : {".dds", ".png"}) {
        if (path.ends_with(extension)) return path.substr(0, path.size() - std::char_traits<char>::length(extension));
    }
    return path;
}

} // namespace

bool TextureCache::addReplacement(uint64_t hash, const std::string& relativePath, ReplacementShift shift) {
    waitForStreamWorkers(false);
    waitForGPUUploads();
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& map = textureMap.replacementMap;
    if (!map.databaseEditable || map.fileSystems.empty()) return false;
    // Forward slashes before the file is read: on this platform a backslash is part of a name.
    std::string path = relativePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    FileSystem& fileSystem = *map.fileSystems[0];
    const uint64_t size = fileSystem.getSize(path);
    if (size == 0 || size > maxReplacementImageSize) return false;
    std::vector<uint8_t> bytes(size);
    if (!fileSystem.load(path, bytes.data(), size)) return false;

    Texture* texture = map.getLoadedTexture(0, path);
    std::unique_ptr<Texture> loaded;
    if (texture == nullptr) {
        std::unique_ptr<ferrin::RenderBuffer> uploadBuffer;
        loaderCommandList_->begin();
        loaded = loadTextureFromBytes(copyWorker_->device, loaderCommandList_.get(), bytes.data(), size, uploadBuffer);
        loaderCommandList_->end();
        if (!loaded) return false;
        const ferrin::RenderCommandList* lists[] = {loaderCommandList_.get()};
        copyWorker_->commandQueue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, loaderFence_.get());
        copyWorker_->commandQueue->waitForCommandFence(loaderFence_.get());
    }

    ReplacementTexture entry;
    entry.path = withoutImageExtension(path);
    entry.hashes.lumara = ReplacementDatabase::hashToString(hash);
    entry.operation = ReplacementOperation::Auto;
    entry.shift = shift;
    map.database.addReplacement(entry);
    ResolvedReplacement record{0,
                               hash,
                               path,
                               map.database.resolveOperation(path, entry.operation),
                               entry.operation,
                               map.database.resolveShift(path, shift),
                               shift};
    map.resolvedPathMaps[0][hash] = record;

    {
        std::lock_guard<std::mutex> queueLock(uploadQueueMutex_);
        if (texture != nullptr) {
            pendingReplacements_.push_back({std::move(record), map.generation});
        } else {
            streamedTextures_.push_back({std::move(loaded), 0, path, false, map.generation});
            map.pendingStreamMaps[0].emplace(path, std::move(record));
        }
    }
    uploadQueueChanged_.notify_all();
    return true;
}

} // namespace Lumara
