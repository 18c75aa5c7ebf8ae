// When a burst of save requests has settled and the background writer may write it. The program's
// writer waits a real second after the last request; tests hand in one that settles when they say so.
#pragma once

#include "mods/config_save_queue.h"

#include <chrono>

namespace vexil::mods {

class ConfigSaveSettle {
public:
    virtual ~ConfigSaveSettle() = default;
    // Waits for the next request of the current burst: true with `item` filled, false once the burst
    // has settled.
    virtual bool next_request(ModConfigSaveQueue& queue, ModConfigQueueItem& item) = 0;
    // Runs on the writer after each settled batch was written.
    virtual void batch_written() {}
};

// A burst settles once `window` passes without a request.
class TimedConfigSaveSettle final : public ConfigSaveSettle {
public:
    explicit TimedConfigSaveSettle(std::chrono::microseconds window) : window_(window) {}
    bool next_request(ModConfigSaveQueue& queue, ModConfigQueueItem& item) override {
        return queue.wait_dequeue_timed(item, window_);
    }

private:
    std::chrono::microseconds window_;
};

// The program's: one second.
ConfigSaveSettle& default_config_save_settle();

} // namespace vexil::mods
