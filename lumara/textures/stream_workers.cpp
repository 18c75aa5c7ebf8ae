/*
 * Runs one stream worker. The thread asks the cache for a request, reads that file from its pack
 * into a buffer it reuses between loads, records the upload on its own copy queue, waits for the
 * GPU and hands the texture back to the cache. The request queue and the busy count live in the
 * cache, and takeStreamRequest is where a worker turns idle and busy again.
 */
#include "lumara/textures/stream_workers.h"

#include "lumara/app/file_system.h"
#include "lumara/app/timestamp.h"
#include "lumara/frame/current_thread.h"
#include "lumara/textures/replacement_packs.h"
#include "lumara/textures/texture_cache.h"

#include <vector>

namespace Lumara {

namespace {

constexpr int belowNormalPriority = 2;

} // namespace

StreamThread::StreamThread(TextureCache* owner)
    : worker(std::make_unique<RenderWorker>(owner->streamDevice(), "Lumara Stream Worker",
                                            ferrin::RenderCommandListType::COPY)),
      cache(owner), thread(&StreamThread::loop, this) {}

StreamThread::~StreamThread() {
    cache->stopStreamThread(running);
    // Joined before the buffer and the worker go, because load uses both until the thread ends.
    thread.join();
    uploadBuffer.reset();
    worker.reset();
}

void StreamThread::loop() {
    setCurrentThreadName("Lumara Stream");
    setCurrentThreadPriority(belowNormalPriority);
    std::vector<uint8_t> fileBuffer;
    StreamRequest request;
    while (running) {
        if (!cache->takeStreamRequest(running, request) || request.relativePath.empty()) continue;
        load(request, fileBuffer);
    }
}

void StreamThread::load(const StreamRequest& request, std::vector<uint8_t>& fileBuffer) {
    FileSystem* fileSystem = cache->streamFileSystem(request.packIndex);
    const Timestamp start = Timestamp::now();
    bool loaded = false;
    if (fileSystem != nullptr) {
        const uint64_t size = fileSystem->getSize(request.relativePath);
        if (size != 0 && size <= maxReplacementImageSize) {
            fileBuffer.resize(size);
            loaded = fileSystem->load(request.relativePath, fileBuffer.data(), size);
        }
    }
    // Covers the read alone, not the decode, and counts failed reads too.
    cache->addStreamLoadTime(uint64_t(start.elapsedMicroseconds()));
    // A file that is missing, too large, unreadable or does not decode is dropped without a word.
    if (!loaded || !worker->usable()) return;

    worker->commandList->begin();
    std::unique_ptr<Texture> texture = TextureCache::loadTextureFromBytes(
        worker->device, worker->commandList.get(), fileBuffer.data(), fileBuffer.size(), uploadBuffer);
    worker->commandList->end();
    if (!texture) return;
    worker->execute();
    // The GPU reads uploadBuffer until this returns; the next load may then replace it.
    worker->wait();
    cache->handOverStreamedTexture(
        {std::move(texture), request.packIndex, request.relativePath, request.preload, request.generation});
}

} // namespace Lumara
