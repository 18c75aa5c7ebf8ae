#include "lumara/frame/present_queue.h"

namespace Lumara {

void PresentQueue::waitForPresentId(uint64_t id) {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return processedPresentId_ >= id || !running_; });
}

void PresentQueue::setProcessedPresentId(uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        processedPresentId_ = id;
    }
    condition_.notify_all();
}

void PresentQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    condition_.notify_all();
}

} // namespace Lumara
