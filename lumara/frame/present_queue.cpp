#include "lumara/frame/present_queue.h"

namespace Lumara {

uint32_t PresentQueue::writeCursor() {
    std::lock_guard lock(cursorMutex_);
    return writeCursor_;
}

uint32_t PresentQueue::previousWriteCursor() {
    std::lock_guard lock(cursorMutex_);
    return writeCursor_ == 0 ? SlotCount - 1 : writeCursor_ - 1;
}

void PresentQueue::advanceWriteCursor() {
    std::lock_guard lock(cursorMutex_);
    writeCursor_ = (writeCursor_ + 1) % SlotCount;
    published_++;
}

void PresentQueue::repeatLastPresent() {
    published_++;
}

void PresentQueue::barrier() {
    std::lock_guard lock(mutex);
}

} // namespace Lumara
