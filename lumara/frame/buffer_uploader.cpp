/*
 * Copies batches of CPU arrays into upload buffers on a thread of its own while the caller records
 * the GPU copies to the destination buffers. A batch runs through submit, the before barriers, the
 * copies and the after barriers. The recorded copies read what the thread writes, so wait must
 * return before the GPU runs them, and the source arrays must stay alive and unchanged until then.
 * uploads_ and pending_ link the two sides.
 */
#include "lumara/frame/buffer_uploader.h"

#include "ferrin/render_descriptions.h"
#include "ferrin/render_flags.h"
#include "lumara/frame/current_thread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace Lumara {

namespace {

constexpr uint64_t allocationGranule = 256;

// Logs the exception being handled on the uploader's thread.
void reportCurrentException() {
    try {
        // Rethrows the exception in flight, so this may be called only from inside a catch block.
        throw;
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "Lumara Buffer: %s\n", exception.what());
    } catch (...) {
        std::fprintf(stderr, "Lumara Buffer: unknown exception\n");
    }
    std::fflush(stderr);
}

} // namespace

BufferUploader::BufferUploader(ferrin::RenderDevice* device) : device_(device) {
    // Set before the thread starts, since serveBatches leaves its loop as soon as it reads false.
    running_ = true;
    thread_ = std::thread(&BufferUploader::threadLoop, this);
}

BufferUploader::~BufferUploader() {
    {
        // Cleared under the lock so that the thread cannot miss the wake-up between its test and its
        // sleep.
        std::lock_guard lock(submitMutex_);
        running_ = false;
    }
    workCondition_.notify_all();
    // The thread uses this object's members, so it has to end before they are destroyed.
    thread_.join();
}

// Adds half as much again so that a growing array does not reallocate each time, then rounds up to
// the granule: 1000 bytes become 1500, then 1536. A need of 0 still yields 256.
uint64_t BufferUploader::allocationSize(uint64_t needed) {
    const uint64_t grown = std::max(allocationGranule, needed + needed / 2);
    return (grown + allocationGranule - 1) / allocationGranule * allocationGranule;
}

bool BufferUploader::isNonEmpty(const Upload& upload) {
    return upload.data != nullptr && upload.first < upload.end && upload.buffers != nullptr;
}

bool BufferUploader::isCopied(const Upload& upload) {
    // Buffers the render interface could not create were reported there; their upload is left out
    // rather than handed to the command list as a missing buffer.
    return isNonEmpty(upload) && upload.buffers->uploadBuffer && upload.buffers->destinationBuffer;
}

// Takes the batch and creates its buffers on the calling thread, so the command list methods can
// use them right after this returns. The lock is held by the thread for a whole batch, so a second
// submit waits for a copy in progress.
void BufferUploader::submit(RenderWorker* worker, const std::vector<Upload>& batch) {
    {
        std::lock_guard lock(submitMutex_);
        if (&batch != &uploads_) uploads_ = batch;
        prepareUploadBuffers(worker->device);
        pending_ = true;
    }
    workCondition_.notify_all();
}

void BufferUploader::prepareUploadBuffers(ferrin::RenderDevice* device) {
    for (Upload& upload : uploads_) {
        BufferPair* pair = upload.buffers;
        if (pair == nullptr) continue;
        // Measured from the array's start rather than from first, because elements keep the same
        // offset in the array and in both buffers.
        const uint64_t needed = upload.end * upload.stride;
        const bool missing = !pair->destinationBuffer || !pair->uploadBuffer;
        // Missing buffers are created even for an empty upload; existing ones are replaced only
        // when a non-empty window no longer fits.
        const bool grow = missing || (isNonEmpty(upload) && pair->allocatedSize < needed);
        if (!grow) continue;

        // The views refer to the destination buffer replaced below, so they are dropped first.
        pair->views.clear();
        pair->allocatedSize = allocationSize(needed);
        ferrin::RenderBufferDesc desc;
        desc.size = pair->allocatedSize;
        desc.heapType = ferrin::RenderHeapType::UPLOAD;
        desc.flags = ferrin::RenderBufferFlag::NONE;
        pair->uploadBuffer = device->createBuffer(desc);
        desc.heapType = ferrin::RenderHeapType::DEFAULT;
        desc.flags = upload.bufferFlags;
        pair->destinationBuffer = device->createBuffer(desc);
        if (pair->destinationBuffer) {
            for (ferrin::RenderFormat format : upload.formats) {
                pair->views.push_back(pair->destinationBuffer->createBufferFormattedView(format));
            }
        }
        // New buffers hold nothing yet: the whole array up to the window's end goes into them.
        upload.first = 0;
    }
}

void BufferUploader::copyUploads() {
    for (const Upload& upload : uploads_) {
        if (!isCopied(upload)) continue;
        ferrin::RenderBuffer& buffer = *upload.buffers->uploadBuffer;
        // A buffer the render interface could not map was reported there; it gets no bytes.
        auto* mapped = static_cast<uint8_t*>(buffer.map(0, nullptr));
        if (mapped == nullptr) continue;
        // Only the window is written; bytes outside it stay as earlier batches left them.
        const uint64_t begin = upload.first * upload.stride;
        const uint64_t end = upload.end * upload.stride;
        std::memcpy(mapped + begin, static_cast<const uint8_t*>(upload.data) + begin, end - begin);
        const ferrin::RenderRange written{begin, end};
        buffer.unmap(0, &written);
    }
}

void BufferUploader::recordBarriers(RenderWorker* worker, uint32_t stages, uint32_t access) {
    if (!worker->usable()) return;
    barrierScratch_.clear();
    for (const Upload& upload : uploads_) {
        if (isCopied(upload)) barrierScratch_.push_back({upload.buffers->destinationBuffer.get(), access});
    }
    // With nothing to copy, no barrier call is recorded.
    if (barrierScratch_.empty()) return;
    worker->commandList->barriers(stages, barrierScratch_.data(), uint32_t(barrierScratch_.size()), nullptr,
                                  0);
}

void BufferUploader::commandListBeforeBarriers(RenderWorker* worker) {
    recordBarriers(worker, ferrin::RenderBarrierStage::COPY, ferrin::RenderBufferAccess::WRITE);
}

// Uses the window as submit left it, so a pair with new buffers is copied from offset 0. Skips the
// same uploads as the barriers do, since all go by isCopied.
void BufferUploader::commandListCopyResources(RenderWorker* worker) {
    if (!worker->usable()) return;
    for (const Upload& upload : uploads_) {
        if (!isCopied(upload)) continue;
        const uint64_t offset = upload.first * upload.stride;
        worker->commandList->copyBufferRegion({upload.buffers->destinationBuffer.get(), offset},
                                              {upload.buffers->uploadBuffer.get(), offset},
                                              (upload.end - upload.first) * upload.stride);
    }
}

void BufferUploader::commandListAfterBarriers(RenderWorker* worker) {
    recordBarriers(worker,
                   ferrin::RenderBarrierStage::GRAPHICS | ferrin::RenderBarrierStage::COMPUTE |
                       ferrin::RenderBarrierStage::COPY,
                   ferrin::RenderBufferAccess::READ);
}

// Returns at once when no batch is pending.
void BufferUploader::wait() {
    std::unique_lock lock(doneMutex_);
    doneCondition_.wait(lock, [this] { return !pending_; });
}

void BufferUploader::threadLoop() {
    setCurrentThreadName("Lumara Buffer");
    try {
        serveBatches();
    } catch (...) {
        // An exception that left the thread's function would end the process.
        reportCurrentException();
    }
}

void BufferUploader::serveBatches() {
    while (running_) {
        // Held until the end of the iteration, so uploads_ cannot be replaced while its bytes are
        // being copied.
        std::unique_lock submitLock(submitMutex_);
        workCondition_.wait(submitLock, [this] { return !running_ || pending_; });
        // A wake-up for shutdown copies nothing, but still falls through to release a waiter.
        if (running_ && pending_) {
            // Whatever goes wrong in a batch, its waiter is still released below.
            try {
                copyUploads();
            } catch (...) {
                reportCurrentException();
            }
        }
        {
            // Cleared under the waiter's mutex, so that wait cannot miss the notification between
            // its test and its sleep.
            std::lock_guard doneLock(doneMutex_);
            pending_ = false;
        }
        doneCondition_.notify_all();
    }
}

} // namespace Lumara
