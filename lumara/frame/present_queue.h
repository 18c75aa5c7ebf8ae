// Stand-in for the present queue: only the processed-present id that the workload thread waits for
// before it renders a workload (a workload follows the present that was filled last when it was
// handed over). The present ring, its thread and capture come with the real queue, behind this
// header.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Lumara {

class PresentQueue {
public:
    // Returns once the present with the id was processed or the queue stopped.
    void waitForPresentId(uint64_t id);
    void setProcessedPresentId(uint64_t id);
    // Wakes every waiter for good.
    void stop();

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    uint64_t processedPresentId_ = 0;
    bool running_ = true;
};

} // namespace Lumara
