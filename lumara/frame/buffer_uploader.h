// Moves arrays of CPU data into GPU buffers. A caller hands over a batch of uploads; the uploader
// (re)creates the buffers at once on the caller's thread, copies the bytes into the upload buffers on
// its own "Lumara Buffer" thread, and offers three recording steps that put the buffer copies and
// their barriers into a command list while the bytes are still being copied.
//
// One batch, on one command list: submit, then commandListBeforeBarriers, commandListCopyResources
// and commandListAfterBarriers (other recording may come between them), then wait before the list is
// executed. The thread that submits a batch is the one that waits for it.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_format.h"
#include "ferrin/render_records.h"
#include "lumara/frame/buffer_pair.h"
#include "lumara/frame/render_worker.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Lumara {

class BufferUploader {
public:
    // One array of a batch. Element i lies at byte i × stride both in data and in the GPU buffers, so
    // a window [first, end) refreshes part of a buffer whose other bytes were uploaded earlier. An
    // upload is non-empty when data is set and first < end; only those are copied and recorded.
    struct Upload {
        const void* data = nullptr; // element 0; must stay valid and unchanged until the batch is done
        uint64_t first = 0;
        uint64_t end = 0;
        uint64_t stride = 0;                       // bytes per element
        uint32_t bufferFlags = 0;                  // ferrin::RenderBufferFlag set of the destination
        std::vector<ferrin::RenderFormat> formats; // one formatted view of the destination per entry
        BufferPair* buffers = nullptr;             // where the data goes; not owned
    };

    // Starts the "Lumara Buffer" thread; a thread that cannot start raises std::system_error.
    explicit BufferUploader(ferrin::RenderDevice* device);
    // Stops and joins the thread.
    ~BufferUploader();

    BufferUploader(const BufferUploader&) = delete;
    BufferUploader& operator=(const BufferUploader&) = delete;

    // Takes the batch (a copy, unless it is the uploader's own), creates or grows the buffers with the
    // worker's device and hands the copying to the thread. Waits while an earlier batch is copied.
    void submit(RenderWorker* worker, const std::vector<Upload>& batch);
    // One barrier call at the copy stage moving every non-empty upload's destination to write access.
    void commandListBeforeBarriers(RenderWorker* worker);
    // One buffer-region copy per non-empty upload, in batch order, of its window.
    void commandListCopyResources(RenderWorker* worker);
    // One barrier call moving the destinations to read access for graphics, compute and copy work.
    void commandListAfterBarriers(RenderWorker* worker);
    // Blocks while a submitted batch is not yet copied; returns at once when none is.
    void wait();

    // Bytes a buffer is created with for the given need: max(256, 1.5 × needed) rounded up to a
    // multiple of 256.
    static uint64_t allocationSize(uint64_t needed);

private:
    static bool isNonEmpty(const Upload& upload);
    // Non-empty, with both buffers: what is copied and recorded.
    static bool isCopied(const Upload& upload);
    void prepareUploadBuffers(ferrin::RenderDevice* device);
    void copyUploads();
    void recordBarriers(RenderWorker* worker, uint32_t stages, uint32_t access);
    void threadLoop();
    void serveBatches();

    std::thread thread_;
    std::atomic<bool> running_{false};
    // Set by submit under submitMutex_, cleared by the thread under both mutexes, read by wait under
    // doneMutex_.
    std::atomic<bool> pending_{false};
    std::mutex submitMutex_; // always taken before doneMutex_
    std::mutex doneMutex_;
    std::condition_variable workCondition_;
    std::condition_variable doneCondition_;
    ferrin::RenderDevice* device_; // not owned
    std::vector<Upload> uploads_;
    std::vector<ferrin::RenderBufferBarrier> barrierScratch_; // the caller's thread only
};

} // namespace Lumara
