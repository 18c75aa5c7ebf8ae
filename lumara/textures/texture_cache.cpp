/*
 * Turns texture-memory uploads and streamed replacement files into textures that draws look up by
 * hash. Callers queue uploads; the texture-cache thread takes them in batches, copies the bytes on
 * the copy queue, decodes them with a compute shader on the direct queue, waits for the GPU and
 * only then publishes them in the texture map. Stream workers serve a separate request queue and
 * hand their textures to that same thread. Released textures are kept until no holder that could
 * still use them is left. The upload queue, the map, the stream queue and the load times have
 * separate mutexes.
 */
#include "lumara/textures/texture_cache.h"

#include "lumara/frame/current_thread.h"
#include "lumara/frame/render_worker.h"
#include "lumara/shaders/fixed_pass_constants.h"
#include "lumara/shaders/shader_library.h"
#include "lumara/textures/tmem_hash.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Lumara {
namespace {

// Process-wide numbers of the debug names, one series per kind.
std::atomic<uint64_t> tmemTextureCount{0};
std::atomic<uint64_t> rgba32TextureCount{0};

ferrin::RenderTextureCopyLocation subresourceOf(const ferrin::RenderTexture* texture) {
    ferrin::RenderTextureCopyLocation location;
    location.texture = texture;
    location.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
    return location;
}

// Describes the buffer as a single row of one-byte texels, which matches the one-dimensional
// R8_UINT texture that receives the bytes.
ferrin::RenderTextureCopyLocation bytesOf(const ferrin::RenderBuffer* buffer, uint32_t byteCount) {
    ferrin::RenderTextureCopyLocation location;
    location.buffer = buffer;
    location.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
    location.placedFootprint = {ferrin::RenderFormat::R8_UINT, byteCount, 1, 1, byteCount, 0};
    return location;
}

// An image without texels cannot exist: such a request keeps its raw bytes only.
bool decodes(const TextureUpload& request) {
    return request.decodeTMEM && request.width > 0 && request.height > 0;
}

// A batch may hold nothing but replacements, or nothing but barriers for streamed textures, so
// some of the lists can be empty.
void recordBarriers(ferrin::RenderCommandList* list, uint32_t stages,
                    const std::vector<ferrin::RenderTextureBarrier>& barriers) {
    if (!barriers.empty()) list->barriers(stages, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
}

} // namespace

TextureCache::TextureCache(RenderWorker* directWorker, RenderWorker* copyWorker, uint32_t streamWorkerCount,
                           const ShaderLibrary* shaderLibrary)
    : shaderLibrary_(shaderLibrary), directWorker_(directWorker), copyWorker_(copyWorker) {
    loaderCommandList_ = copyWorker_->commandQueue->createCommandList();
    loaderFence_ = copyWorker_->device->createCommandFence();
    copyDoneSemaphore_ = directWorker_->device->createCommandSemaphore();
    ferrin::RenderPoolDesc poolDesc;
    poolDesc.heapType = ferrin::RenderHeapType::UPLOAD;
    poolDesc.useLinearAlgorithm = true;
    poolDesc.allowOnlyBuffers = true;
    uploadPool_ = directWorker_->device->createPool(poolDesc);
    // Done before the thread starts, because processBatch records into the same direct command
    // list.
    createNeutralTexture();
    // Must be true before the thread runs: threadLoop returns as soon as it finds this false and
    // its lists empty.
    textureCacheThreadRunning_ = true;
    textureCacheThread_ = std::thread(&TextureCache::threadLoop, this);
    // Every worker counts as busy until it first waits, so waiting for them also waits for their start.
    streamActiveCount_ = int32_t(streamWorkerCount);
    streamWorkerCount_ = streamWorkerCount;
    // Both counts are set by now, because a new worker lowers the busy count in its first
    // takeStreamRequest.
    for (uint32_t i = 0; i < streamWorkerCount; i++) streamThreads_.push_back(std::make_unique<StreamThread>(this));
}

TextureCache::~TextureCache() {
    // The workers end first, since they hand textures to the texture-cache thread and read through
    // the map's file systems. Queued requests are dropped, while loads already running finish. The
    // texture-cache thread then works off what is left in its lists before it returns.
    waitForStreamWorkers(true);
    streamThreads_.clear();
    if (textureCacheThread_.joinable()) {
        {
            // Under the mutex, so that the thread cannot miss the wake-up between its test and its wait.
            std::lock_guard<std::mutex> lock(uploadQueueMutex_);
            textureCacheThreadRunning_ = false;
        }
        uploadQueueChanged_.notify_all();
        textureCacheThread_.join();
    }
    // No thread uses these any more. The TMEM upload buffers go before the pool they were created
    // from.
    decodeDescriptorSets_.clear();
    tmemUploadBuffers_.clear();
    replacementUploadBuffers_.clear();
    uploadPool_.reset();
    copyDoneSemaphore_.reset();
    loaderFence_.reset();
    loaderCommandList_.reset();
}

// Slot 0 holds a 1x1 transparent black texture, so that a draw whose texture is not in the map
// samples nothing of another texture.
void TextureCache::createNeutralTexture() {
    auto neutral = std::make_unique<Texture>();
    const uint8_t pixel[4] = {0, 0, 0, 0};
    // Declared outside the block so that it outlives the execution object, whose command list
    // copies from it.
    std::unique_ptr<ferrin::RenderBuffer> upload;
    {
        RenderWorkerExecution execution(directWorker_);
        neutral->setRGBA32(directWorker_->device, directWorker_->commandList.get(), pixel, 1, 1, 4, upload);
        const ferrin::RenderTextureBarrier ready{neutral->texture.get(),
                                                 ferrin::RenderTextureLayout::SHADER_READ};
        directWorker_->commandList->barriers(ferrin::RenderBarrierStage::GRAPHICS |
                                                 ferrin::RenderBarrierStage::COMPUTE,
                                             nullptr, 0, &ready, 1);
    }
    textureMap.setNeutralTexture(std::move(neutral));
}

// Copies the caller's bytes, so they need to last only for this call. The entry is put together
// before the mutex is taken, which keeps the locked part to one push.
void TextureCache::queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes,
                                      size_t byteCount, uint32_t width, uint32_t height, uint32_t tlut,
                                      const TileDescriptor& loadTile, bool decodeTMEM) {
    TextureUpload upload;
    upload.hash = hash;
    upload.creationFrame = creationFrame;
    upload.width = width;
    upload.height = height;
    upload.tlut = tlut;
    upload.loadTile = loadTile;
    // A request holds at most the whole of TMEM, which is what its upload buffer holds.
    if (bytes != nullptr && byteCount > 0)
        upload.bytesTMEM.assign(bytes, bytes + std::min<size_t>(byteCount, tmemSize));
    upload.decodeTMEM = decodeTMEM;
    {
        std::lock_guard<std::mutex> lock(uploadQueueMutex_);
        uploadQueue_.push_back(std::move(upload));
    }
    uploadQueueChanged_.notify_all();
}

// Waits for the upload queue alone; streamed textures and pending replacements do not hold it up.
// Entries leave the queue only after processBatch has published them, so uploads queued before the
// call have been added to the map when it returns. A steady flow of new uploads prolongs the wait,
// since the queue has to be empty.
void TextureCache::waitForGPUUploads() {
    std::unique_lock<std::mutex> lock(uploadQueueMutex_);
    uploadQueueFinished_.wait(lock, [this] { return uploadQueue_.empty(); });
}

void TextureCache::threadLoop() {
    setCurrentThreadName("Lumara Texture");
    std::vector<TextureUpload> batch;
    std::vector<StreamedTexture> streamed;
    std::vector<PendingReplacement> toApply;
    std::vector<ferrin::RenderTextureBarrier> afterDispatch;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(uploadQueueMutex_);
            uploadQueueChanged_.wait(lock, [this] {
                return !textureCacheThreadRunning_ || !uploadQueue_.empty() || !streamedTextures_.empty() ||
                       !pendingReplacements_.empty();
            });
            // A stop request takes effect only when all three lists are empty; until then the loop
            // carries on and finishes the work.
            if (uploadQueue_.empty() && streamedTextures_.empty() && pendingReplacements_.empty()) {
                return; // stopped with nothing left
            }
            // The queue keeps its entries until they are published, so waiters see them as pending.
            batch = uploadQueue_;
            // These two are taken out at once, unlike the uploads. The local vectors were cleared
            // at the end of the last cycle, so the shared lists are empty after the swap.
            streamed.swap(streamedTextures_);
            toApply.swap(pendingReplacements_);
        }
        // Comes before processBatch, which takes the replacements and barriers collected here
        // along in its command lists.
        if (!streamed.empty()) {
            std::lock_guard<std::mutex> lock(textureMapMutex);
            registerStreamedTextures(streamed, toApply, afterDispatch);
        }
        // Barriers alone are reason enough to run: a streamed texture arrives in the
        // copy-destination layout and has to leave it before a shader can read it.
        if (!batch.empty() || !toApply.empty() || !afterDispatch.empty()) {
            processBatch(batch, toApply, afterDispatch);
        }
        {
            std::lock_guard<std::mutex> lock(uploadQueueMutex_);
            // Uploads queued meanwhile were appended, so the finished ones are still at the front:
            // with 3 taken and 2 added since, the first 3 go and the 2 stay for the next cycle.
            uploadQueue_.erase(uploadQueue_.begin(), uploadQueue_.begin() + ptrdiff_t(batch.size()));
        }
        batch.clear();
        streamed.clear();
        toApply.clear();
        afterDispatch.clear();
        uploadQueueFinished_.notify_all();
    }
}

// Records the copies in one command list and the decodes in a second that waits for the first,
// then publishes the results once the GPU is done. The k-th request, new texture, upload buffer
// and descriptor set belong together throughout. The batch may be empty when only replacements or
// barriers are due.
void TextureCache::processBatch(std::vector<TextureUpload>& batch, std::vector<PendingReplacement>& toApply,
                                std::vector<ferrin::RenderTextureBarrier>& afterDispatch) {
    ferrin::RenderDevice* copyDevice = copyWorker_->device;
    ferrin::RenderDevice* directDevice = directWorker_->device;
    {
        std::lock_guard<std::mutex> lock(uploadPoolMutex_);
        // Buffers and descriptor sets are kept between batches, so their number grows to that of
        // the largest batch so far. A buffer has room for the whole of TMEM and therefore fits
        // whichever request gets it.
        while (tmemUploadBuffers_.size() < batch.size()) {
            tmemUploadBuffers_.push_back(uploadPool_->createBuffer(
                {tmemSize, ferrin::RenderHeapType::UPLOAD, ferrin::RenderBufferFlag::NONE}));
        }
    }
    while (decodeDescriptorSets_.size() < batch.size()) {
        decodeDescriptorSets_.push_back(std::make_unique<TextureDecodeDescriptorSet>(directDevice));
    }

    std::vector<NewTexture> newTextures;
    std::vector<ferrin::RenderTextureBarrier> copyBarriers;
    std::vector<ferrin::RenderTextureBarrier> beforeDispatch;
    std::vector<ReplacementInstall> installs;
    ferrin::RenderCommandList* copyList = copyWorker_->commandList.get();
    copyList->begin();
    for (size_t k = 0; k < batch.size(); ++k) {
        const TextureUpload& request = batch[k];
        auto texture = std::make_unique<Texture>();
        texture->creationFrame = request.creationFrame;
        texture->width = request.width;
        texture->height = request.height;
        texture->tlut = request.tlut;
        texture->loadTile = request.loadTile;
        texture->decodeTMEM = request.decodeTMEM;
        texture->bytesTMEM = request.bytesTMEM;
        texture->format = ferrin::RenderFormat::R8_UINT;
        ferrin::RenderTextureDesc desc;
        desc.dimension = ferrin::RenderTextureDimension::TEXTURE_1D;
        // A texture cannot be zero texels wide, so a request without bytes still gets one texel,
        // which no copy fills.
        desc.width = std::max<uint32_t>(1, uint32_t(request.bytesTMEM.size()));
        desc.height = 1;
        desc.format = ferrin::RenderFormat::R8_UINT;
        texture->tmem = copyDevice->createTexture(desc);
        texture->tmem->setName("Texture Cache TMEM #" + std::to_string(tmemTextureCount.fetch_add(1)));
        if (!request.bytesTMEM.empty()) {
            // The batch before ended with a wait for the GPU, so nothing reads this buffer any
            // more.
            void* mapped = tmemUploadBuffers_[k]->map(0, nullptr);
            std::memcpy(mapped, request.bytesTMEM.data(), request.bytesTMEM.size());
            tmemUploadBuffers_[k]->unmap(0, nullptr);
        }
        copyBarriers.push_back({texture->tmem.get(), ferrin::RenderTextureLayout::COPY_DEST});
        newTextures.push_back({request.hash, std::move(texture)});
    }
    recordBarriers(copyList, ferrin::RenderBarrierStage::COPY, copyBarriers);
    for (size_t k = 0; k < batch.size(); ++k) {
        const TextureUpload& request = batch[k];
        Texture& texture = *newTextures[k].texture;
        if (!request.bytesTMEM.empty()) {
            copyList->copyTextureRegion(
                subresourceOf(texture.tmem.get()),
                bytesOf(tmemUploadBuffers_[k].get(), uint32_t(request.bytesTMEM.size())), 0, 0, 0, nullptr);
        }
        // Applies to undecoded requests too, whose raw bytes are the only texture they have.
        beforeDispatch.push_back({texture.tmem.get(), ferrin::RenderTextureLayout::SHADER_READ});
        // Such a request keeps R8_UINT as its format and has no RGBA texture; its descriptor set
        // stays unused in this batch.
        if (!decodes(request)) continue;
        texture.format = ferrin::RenderFormat::R8G8B8A8_UNORM;
        ferrin::RenderTextureDesc desc;
        desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
        desc.width = request.width;
        desc.height = request.height;
        desc.format = ferrin::RenderFormat::R8G8B8A8_UNORM;
        desc.flags = ferrin::RenderTextureFlag::STORAGE | ferrin::RenderTextureFlag::UNORDERED_ACCESS;
        texture.texture = directDevice->createTexture(desc);
        texture.texture->setName("Texture Cache RGBA32 #" + std::to_string(rgba32TextureCount.fetch_add(1)));
        TextureDecodeDescriptorSet& set = *decodeDescriptorSets_[k];
        set.get()->setTexture(set.TMEM, texture.tmem.get(), ferrin::RenderTextureLayout::SHADER_READ,
                              nullptr);
        set.get()->setTexture(set.RGBA32, texture.texture.get(), ferrin::RenderTextureLayout::GENERAL,
                              nullptr);
        // The compute shader writes this texture, which needs the general layout; the barrier
        // after the dispatches makes it readable.
        beforeDispatch.push_back({texture.texture.get(), ferrin::RenderTextureLayout::GENERAL});
    }
    {
        // Replacement copies go into the same copy list, so this happens before the list is
        // closed. The lock ends with the block and is not held while the GPU works.
        std::lock_guard<std::mutex> lock(textureMapMutex);
        std::vector<ResolvedReplacement> resolved;
        for (const TextureUpload& request : batch) {
            resolveReplacements(request.hash, request.width, request.height, request.tlut, request.loadTile,
                                request.bytesTMEM, request.decodeTMEM, resolved, 0);
        }
        // Read under the same lock as the lookups, so that a record carries the generation of the
        // packs it was found in. A different generation later shows that the packs have changed.
        const uint64_t generation = textureMap.replacementMap.generation;
        for (ResolvedReplacement& record : resolved) toApply.push_back({std::move(record), generation});
        applyReplacements(toApply, copyList, afterDispatch, installs);
    }
    copyList->end();
    const ferrin::RenderCommandList* copyLists[] = {copyList};
    ferrin::RenderCommandSemaphore* copyDone[] = {copyDoneSemaphore_.get()};
    // No fence is given here. The decode list waits for the semaphore, so the fence of the direct
    // worker stands for both lists.
    copyWorker_->commandQueue->executeCommandLists(copyLists, 1, nullptr, 0, copyDone, 1, nullptr);

    ferrin::RenderCommandList* decodeList = directWorker_->commandList.get();
    const uint32_t shaderStages = ferrin::RenderBarrierStage::GRAPHICS | ferrin::RenderBarrierStage::COMPUTE;
    decodeList->begin();
    // These barriers name graphics and compute stages, which a copy queue does not have, so they
    // go into the direct list.
    recordBarriers(decodeList, shaderStages, beforeDispatch);
    for (size_t k = 0; k < batch.size(); ++k) {
        const TextureUpload& request = batch[k];
        if (!decodes(request)) continue;
        const FixedPipeline& decode = shaderLibrary_->textureDecode;
        decodeList->setPipeline(decode.pipeline.get());
        decodeList->setComputePipelineLayout(decode.pipelineLayout.get());
        // Tiles give their TMEM address and line length in 64-bit words, hence the factor 8:
        // address 256 becomes byte 2048, and a line of 8 becomes 64 bytes.
        const TextureDecodeCB constants{{request.width, request.height},
                                        request.loadTile.fmt,
                                        request.loadTile.siz,
                                        uint32_t(request.loadTile.tmem) * 8,
                                        uint32_t(request.loadTile.line) * 8,
                                        request.tlut,
                                        request.loadTile.palette};
        decodeList->setComputePushConstants(0, &constants, 0, sizeof(constants));
        decodeList->setComputeDescriptorSet(decodeDescriptorSets_[k]->get(), 0);
        // One group covers 8x8 texels, and a partly covered group counts as a whole one: 33x20
        // texels need 5x3 groups.
        decodeList->dispatch((request.width + 7) / 8, (request.height + 7) / 8, 1);
        afterDispatch.push_back(
            {newTextures[k].texture->texture.get(), ferrin::RenderTextureLayout::SHADER_READ});
    }
    // The list may also hold barriers from before the decodes, for streamed and replacement
    // textures, so it is recorded even when nothing was dispatched.
    recordBarriers(decodeList, shaderStages, afterDispatch);
    decodeList->end();
    const ferrin::RenderCommandList* decodeLists[] = {decodeList};
    directWorker_->commandQueue->executeCommandLists(decodeLists, 1, copyDone, 1, nullptr, 0,
                                                     directWorker_->commandFence.get());
    directWorker_->wait();
    // The copies read from these buffers, so they may go only after the wait.
    replacementUploadBuffers_.clear();

    // Publishing after the wait means that a lookup does not find a texture of this batch while
    // the GPU still works on it. Until here the new textures belong to newTextures alone.
    std::lock_guard<std::mutex> lock(textureMapMutex);
    for (NewTexture& entry : newTextures) {
        // Read into a local first, because the arguments of a call are evaluated in no fixed order
        // and the texture could be moved away before its frame is read.
        const uint64_t creationFrame = entry.texture->creationFrame;
        textureMap.add(entry.hash, creationFrame, std::move(entry.texture));
    }
    for (const ReplacementInstall& install : installs) {
        // Packs unloaded during the GPU work took the texture with them.
        if (install.generation != textureMap.replacementMap.generation) continue;
        textureMap.replace(install.hash, install.texture, install.halfShift, install.refCounted);
    }
    // Eviction is given the map's delete list, so the list is emptied after it.
    textureMap.replacementMap.evict(textureMap.texturesToDelete);
    takeReleasedTextures();
}

bool TextureCache::useTexture(uint64_t hash, uint64_t submissionFrame, uint32_t& index,
                              std::array<float, 2>& scale, std::array<float, 3>& dimensions,
                              bool& hasReplacement, bool& hasMipmaps, bool& halfShift) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    return textureMap.use(hash, submissionFrame, index, scale, dimensions, hasReplacement, hasMipmaps,
                          halfShift);
}

bool TextureCache::useTextureIndex(uint64_t hash, uint64_t submissionFrame, uint32_t& index) {
    std::array<float, 2> scale;
    std::array<float, 3> dimensions;
    bool hasReplacement = false;
    bool hasMipmaps = false;
    bool halfShift = false;
    // Only the slot and the result reach the caller; the lookup is otherwise the same as for a
    // draw that needs the details.
    return useTexture(hash, submissionFrame, index, scale, dimensions, hasReplacement, hasMipmaps, halfShift);
}

// The mutex guards the lookup, not the use of the pointer. A caller that keeps it needs a hold
// from incrementLock, which delays the destruction of a texture released in the meantime.
Texture* TextureCache::getTexture(uint32_t index) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    return textureMap.getTexture(index);
}

bool TextureCache::evict(uint64_t frame, std::vector<uint64_t>& evictedHashes) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    const bool evicted = textureMap.evict(frame, evictedHashes);
    // Evicted textures are not destroyed here but stamped and kept, because a holder may still
    // sample them.
    takeReleasedTextures();
    return evicted;
}

// The caller holds textureMapMutex. The stamp is the number of the latest hold begun so far, which
// decides in freeUnreachableTextures how long the texture stays.
void TextureCache::takeReleasedTextures() {
    for (std::unique_ptr<Texture>& texture : textureMap.texturesToDelete) {
        releasedTextures_.push_back({lockSequence_, std::move(texture)});
    }
    textureMap.texturesToDelete.clear();
}

void TextureCache::incrementLock() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    lockCounter_ += 1;
    // The number rises before it is stored, so a new hold is numbered above the stamp of whatever
    // was released before it and does not keep those textures.
    holders_.push_back({std::this_thread::get_id(), ++lockSequence_});
}

void TextureCache::decrementLock() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    // A call without a matching incrementLock does nothing. Past this test holders_ has an entry,
    // since the counter and the list change together.
    if (lockCounter_ == 0) return;
    lockCounter_ -= 1;
    // The calling thread's latest hold ends; a thread without one ends the latest of all, which keeps
    // every older holder's textures.
    auto holder = std::find_if(holders_.rbegin(), holders_.rend(),
                               [](const Holder& h) { return h.thread == std::this_thread::get_id(); });
    if (holder == holders_.rend()) holder = holders_.rbegin();
    // The base of a reverse iterator points one element behind it, so the iterator is advanced by
    // one to get the forward iterator of the same element.
    holders_.erase(std::next(holder).base());
    freeUnreachableTextures();
}

// A texture released at sequence S can be sampled only by holders that began at or before S; once
// none of them is left, nothing can reach it. With no holder at all every released texture goes.
void TextureCache::freeUnreachableTextures() {
    uint64_t oldestHold = UINT64_MAX;
    for (const Holder& holder : holders_) oldestHold = std::min(oldestHold, holder.start);
    // With holds 5 and 6 open, a texture stamped 5 stays, as 5 is not below 5. When hold 5 ends
    // the oldest is 6, and the texture goes.
    std::erase_if(releasedTextures_,
                  [oldestHold](const ReleasedTexture& released) { return released.releasedAt < oldestHold; });
}

size_t TextureCache::releasedTextureCount() const {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    return releasedTextures_.size();
}

void TextureCache::queueStreamRequests(std::vector<StreamRequest> requests) {
    {
        std::lock_guard<std::mutex> lock(streamMutex_);
        // Appended here and taken from the back in takeStreamRequest, so the last request of the
        // newest call is served first.
        for (StreamRequest& request : requests) streamRequests_.push_back(std::move(request));
    }
    streamChanged_.notify_all();
}

void TextureCache::waitForStreamWorkers(bool clearRequests) {
    std::unique_lock<std::mutex> lock(streamMutex_);
    // Cleared under the mutex the workers take requests with, so a dropped request cannot be
    // started afterwards.
    if (clearRequests) streamRequests_.clear();
    // A request still queued is work to come, unless no worker exists to take it.
    streamIdle_.wait(lock, [this] {
        return streamActiveCount_ < 1 && (streamRequests_.empty() || streamWorkerCount_ == 0);
    });
}

ferrin::RenderDevice* TextureCache::streamDevice() const {
    return directWorker_->device;
}

// A worker calls this between loads. It enters counted as busy, is idle while it waits, and leaves
// counted as busy again. With two workers the count starts at 2 and reaches 0 once both wait,
// which is when waiting threads are woken.
bool TextureCache::takeStreamRequest(const std::atomic<bool>& running, StreamRequest& request) {
    std::unique_lock<std::mutex> lock(streamMutex_);
    streamActiveCount_ -= 1;
    if (streamActiveCount_ < 1) streamIdle_.notify_all();
    streamChanged_.wait(lock, [&] { return !running || !streamRequests_.empty(); });
    // Raised under the same lock that removes the request, so waitForStreamWorkers cannot see an
    // empty queue while a request just taken is not yet counted.
    streamActiveCount_ += 1;
    // The wait ends with an empty queue only on a stop, and the caller then tests its flag. A
    // request still queued at that moment is taken and loaded first.
    if (streamRequests_.empty()) return false;
    request = std::move(streamRequests_.back());
    streamRequests_.pop_back();
    return true;
}

void TextureCache::stopStreamThread(std::atomic<bool>& running) {
    {
        // Under the mutex, so that the worker cannot miss the wake-up between its test and its wait.
        std::lock_guard<std::mutex> lock(streamMutex_);
        running = false;
    }
    streamChanged_.notify_all();
}

// Reads the list without a lock, so it may change only while no worker is loading. An index beyond
// the list gives null, and the worker then drops the request.
FileSystem* TextureCache::streamFileSystem(uint32_t packIndex) {
    const auto& fileSystems = textureMap.replacementMap.fileSystems;
    return packIndex < fileSystems.size() ? fileSystems[packIndex].get() : nullptr;
}

void TextureCache::handOverStreamedTexture(StreamedTexture streamed) {
    {
        std::lock_guard<std::mutex> lock(uploadQueueMutex_);
        streamedTextures_.push_back(std::move(streamed));
    }
    // The thread sleeps on one condition for uploads, streamed textures and replacements alike, so
    // this wakes it even with no upload queued.
    uploadQueueChanged_.notify_all();
}

uint64_t TextureCache::getAverageStreamLoadTime() {
    std::lock_guard<std::mutex> lock(streamStatsMutex_);
    // A total above zero means that at least one load was counted, so the test also prevents a
    // division by zero. The result is rounded down: 500 microseconds over 3 loads give 166.
    return streamLoadTimeTotal_ == 0 ? 0 : streamLoadTimeTotal_ / streamLoadCount_;
}

// Total and count change under one lock, so the average is not taken from a half-updated pair.
void TextureCache::addStreamLoadTime(uint64_t microseconds) {
    std::lock_guard<std::mutex> lock(streamStatsMutex_);
    streamLoadTimeTotal_ += microseconds;
    streamLoadCount_ += 1;
}

uint64_t TextureCache::streamLoadCount() {
    std::lock_guard<std::mutex> lock(streamStatsMutex_);
    return streamLoadCount_;
}

} // namespace Lumara
