// Stand-in for the present queue: only the processed-present id that the workload thread waits for
// before it renders a workload (a workload follows the present that was filled last when it was
// handed over). The present ring, its thread and capture come with the real queue, behind this
// header.
#pragma once

#include "lumara/frame/processed_id.h"

#include <cstdint>

namespace Lumara {

class PresentQueue {
public:
    // Returns once the present with the id was processed or the queue stopped.
    void waitForPresentId(uint64_t id) { processedPresentId_.wait(id); }
    void setProcessedPresentId(uint64_t id) { processedPresentId_.set(id); }
    // Wakes every waiter for good.
    void stop() { processedPresentId_.stop(); }

private:
    ProcessedId processedPresentId_;
};

} // namespace Lumara
