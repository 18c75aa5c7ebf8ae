// The ring, the ids and the lifetime of the present queue; the thread is in present_thread.cpp and
// the readback of frames in present_capture.cpp.
#include "lumara/frame/present_queue.h"

#include "lumara/app/precise_sleep.h"
#include "lumara/app/steady_clock.h"
#include "lumara/frame/shared_frame_resources.h"

#include <algorithm>
#include <chrono>

namespace Lumara {

namespace {

constexpr uint32_t nextPresentSlot(uint32_t cursor) {
    // The mask wraps slot 3 to 0 and stands for SlotCount - 1; it works only while SlotCount is 4.
    return (cursor + 1) & 3;
}

} // namespace

PresentQueue::PresentQueue() : clock_(&steadyNanoseconds), sleepUntil_(&preciseSleepUntil) {
    reset();
}

PresentQueue::~PresentQueue() {
    // Joins the thread first, so the present thread no longer uses the objects released below.
    stop();
    captureReadback_.reset();
    captureFramebuffer_.reset();
    captureTexture_.reset();
    {
        std::lock_guard lock(captureMutex_);
        captureCallback_ = nullptr;
    }
    {
        std::lock_guard lock(inspectorMutex_);
        inspector_.reset();
    }
    swapChainFramebuffers_.clear();
    presentSemaphores_.clear();
    acquireSemaphore_.reset();
}

void PresentQueue::reset() {
    std::lock_guard lock(queueMutex_);
    readCursor_ = 0;
    writeCursor_ = 0;
    releaseCursor_ = 0;
    presentedId_.set(0);
}

void PresentQueue::setup(const Context& context) {
    context_ = context;
    // Set before the thread exists, because takeSlot answers Stopped as soon as it sees running_
    // false. From started_ on, published slots wait for the thread instead of counting as read at
    // once.
    running_ = true;
    {
        std::lock_guard lock(queueMutex_);
        started_ = true;
    }
    thread_ = std::thread(&PresentQueue::threadLoop, this);
}

void PresentQueue::stop() {
    {
        // Cleared under the queue mutex so that no waiter misses the wake-up between its test and its
        // sleep.
        std::lock_guard lock(queueMutex_);
        running_ = false;
    }
    queueCondition_.notify_all();
    releaseCondition_.notify_all();
    // Null when setup never ran. Taking and dropping the mutex with running_ already false lets
    // anyone between a test and a sleep on seriesCondition fall asleep first, so the notification
    // reaches them.
    if (context_.sharedResources != nullptr) {
        { std::lock_guard lock(context_.sharedResources->seriesMutex); }
        context_.sharedResources->seriesCondition.notify_all();
    }
    // The workload thread may wait for a present id while this thread waits for its workload.
    presentedId_.stop();
    // A second stop(), such as the destructor's after an explicit one, finds nothing to join.
    if (thread_.joinable()) thread_.join();
}

uint32_t PresentQueue::writeCursor() {
    std::lock_guard lock(queueMutex_);
    return writeCursor_;
}

uint32_t PresentQueue::previousWriteCursor() {
    std::lock_guard lock(queueMutex_);
    return writeCursor_ == 0 ? SlotCount - 1 : writeCursor_ - 1;
}

void PresentQueue::advanceWriteCursor() {
    {
        std::unique_lock lock(queueMutex_);
        // One slot always stays free, so equal read and write cursors can only mean empty. With
        // the release cursor at 0 and the write cursor at 3, the next slot would be 0 and the
        // producer waits. Stopping ends the wait even when the ring is full.
        releaseCondition_.wait(lock, [this] {
            return nextPresentSlot(writeCursor_) != releaseCursor_ || !started_ || !running_;
        });
        writeCursor_ = nextPresentSlot(writeCursor_);
        if (!started_) {
            readCursor_ = writeCursor_;
            releaseCursor_ = writeCursor_;
        }
    }
    published_++;
    queueCondition_.notify_all();
}

void PresentQueue::repeatLastPresent() {
    {
        std::lock_guard lock(queueMutex_);
        // Stepping the read cursor to just behind the write cursor makes the ring look non-empty:
        // with the write cursor at 2, slot 1 is taken again. Without a thread the cursors stay
        // equal, so nothing is left pending.
        readCursor_ = writeCursor_ == 0 ? SlotCount - 1 : writeCursor_ - 1;
        if (!started_) readCursor_ = writeCursor_;
    }
    published_++;
    queueCondition_.notify_all();
}

void PresentQueue::barrier() {
    // Getting the mutex proves that the slot in progress is finished. It is dropped on return, so
    // another slot may start at once; a caller that needs to keep the thread out uses
    // lockPresenting().
    std::lock_guard lock(presentMutex_);
}

void PresentQueue::releaseSlot() {
    {
        std::lock_guard lock(queueMutex_);
        // Slots are released strictly in ring order, one per call, which is what lets
        // advanceWriteCursor reuse the oldest.
        releaseCursor_ = nextPresentSlot(releaseCursor_);
    }
    releaseCondition_.notify_all();
}

void PresentQueue::setUIPresent(bool on) {
    if (uiPresent_.load() == on) return;
    {
        // Changed under the queue mutex so that the thread cannot miss it between its test and its sleep.
        std::lock_guard lock(queueMutex_);
        uiPresent_ = on;
    }
    queueCondition_.notify_all();
}

PresentQueue::Take PresentQueue::takeSlot(uint32_t& slot, bool& moreQueued, int64_t againAt) {
    std::unique_lock lock(queueMutex_);
    // Each wake-up tests everything again, as it may come from a publish, a change of the UI flag,
    // a stop or nothing at all. With the flag off the wait has no deadline; with it on, it lasts
    // only for what is left until againAt.
    while (readCursor_ == writeCursor_ && running_) {
        if (!uiPresent_.load()) {
            queueCondition_.wait(lock);
            continue;
        }
        const int64_t left = againAt - now();
        // `slot` and `moreQueued` are left untouched here, so they mean something only with
        // Take::Slot.
        if (left <= 0) return Take::Again;
        queueCondition_.wait_for(lock, std::chrono::nanoseconds(left));
    }
    // Stopping wins over slots that are still queued.
    if (!running_) return Take::Stopped;
    slot = readCursor_;
    readCursor_ = nextPresentSlot(readCursor_);
    // With the read cursor at 1 and the write cursor at 3, slot 1 is taken and moreQueued is true,
    // as slot 2 waits. The taken slot stays out of the producer's reach until releaseSlot.
    moreQueued = writeCursor_ != readCursor_;
    return Take::Slot;
}

void PresentQueue::keepShown(const Present& present) {
    // Copied, not moved, so the slot keeps its image storage for the producer. The framebuffer
    // operations are left out, so showing this present again does not carry them a second time.
    lastShown_.vi = present.vi;
    lastShown_.imageBytes = present.imageBytes;
    lastShown_.alternativeAddress = present.alternativeAddress;
    lastShown_.alternativeValid = present.alternativeValid;
    lastShown_.repeat = 1;
    lastShown_.id = present.id;
    lastShown_.workloadId = present.workloadId;
}

uint32_t PresentQueue::seriesOf(const Present& present) {
    SharedFrameResources& shared = *context_.sharedResources;
    // The lock ends with the call, so the index is a snapshot.
    std::lock_guard lock(shared.seriesMutex);
    const uint32_t current = shared.currentSeries;
    if (shared.frameSeries[current].workloadId == present.workloadId) return current;
    if (shared.frameSeries[1 - current].workloadId == present.workloadId) return 1 - current;
    return current;
}

void PresentQueue::skipPendingFrames(const Present& present) {
    // Looked up before the lock below, because seriesOf takes the same mutex.
    const uint32_t index = seriesOf(present);
    SharedFrameResources& shared = *context_.sharedResources;
    {
        std::lock_guard lock(shared.seriesMutex);
        FrameSeries& series = shared.frameSeries[index];
        series.presented = series.total;
    }
    shared.seriesCondition.notify_all();
}

void PresentQueue::finishOlderSeries(const Present& present) {
    SharedFrameResources& shared = *context_.sharedResources;
    {
        std::lock_guard lock(shared.seriesMutex);
        for (FrameSeries& series : shared.frameSeries) {
            // Only strictly older workloads are closed: for a present of workload 7, a series of
            // workload 6 with 1 of 4 frames shown goes to 4, while that of 7 is untouched. The
            // maximum keeps the count from moving backwards.
            if (series.workloadId < present.workloadId) series.presented = std::max(series.presented, series.total);
        }
    }
    shared.seriesCondition.notify_all();
}

void PresentQueue::setCaptureCallback(CaptureCallback callback) {
    std::lock_guard lock(captureMutex_);
    // A capture that has already copied the old callback may still run it after this returns, so
    // what it refers to must outlive that call.
    captureCallback_ = std::move(callback);
}

void PresentQueue::setInspector(std::unique_ptr<Inspector> inspector) {
    std::lock_guard lock(inspectorMutex_);
    // The old inspector is destroyed under the lock, so this cannot happen in the middle of its
    // draw on the present thread.
    inspector_ = std::move(inspector);
}

} // namespace Lumara
