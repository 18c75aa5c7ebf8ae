// Stand-in for the present queue: the four-slot ring that the screen update fills and publishes,
// and the processed-present id that the workload thread waits for before it renders a workload (a
// workload follows the present that was filled last when it was handed over). There is no present
// thread yet: a published slot counts as released at once, so the ring never fills, and
// publishedCount says how many presents were handed over. The thread, the swap chain and capture
// come with the real queue, behind this header.
#pragma once

#include "lumara/frame/present.h"
#include "lumara/frame/processed_id.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace Lumara {

class PresentQueue {
public:
    static constexpr uint32_t SlotCount = 4;
    // Bit of statusFlags: the present thread reads presents itself, so presenting early is off.
    static constexpr uint32_t readingStatusBit = 1;

    // Returns once the present with the id was processed or the queue stopped.
    void waitForPresentId(uint64_t id) { processedPresentId_.wait(id); }
    void setProcessedPresentId(uint64_t id) { processedPresentId_.set(id); }
    // Wakes every waiter for good.
    void stop() { processedPresentId_.stop(); }

    // The producer's slot.
    Present& writeSlot() { return presents_[writeCursor()]; }
    uint32_t writeCursor();
    // The slot published last: the write cursor less one, 3 when it is 0.
    uint32_t previousWriteCursor();
    // Publishes the write slot.
    void advanceWriteCursor();
    // Hands the last present to the thread again (the paused debugger).
    void repeatLastPresent();
    // Returns once no slot is being presented.
    void barrier();
    uint64_t publishedCount() const { return published_.load(); }
    Present& slot(uint32_t index) { return presents_[index % SlotCount]; }

    // Held while a shown framebuffer's target is brought up to date.
    std::mutex mutex;
    std::atomic<uint32_t> statusFlags{0};

private:
    ProcessedId processedPresentId_;
    std::array<Present, SlotCount> presents_;
    std::mutex cursorMutex_;
    uint32_t writeCursor_ = 0;
    std::atomic<uint64_t> published_{0};
};

} // namespace Lumara
