// A settle for the mod manager's background writer that ends a burst only when the test says so,
// and lets the test wait until that burst is on disk.
#pragma once

#include "mods/config_save_settle.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace mod_test {

class ManualSettle final : public vexil::mods::ConfigSaveSettle {
public:
    bool next_request(vexil::mods::ModConfigSaveQueue& queue,
                      vexil::mods::ModConfigQueueItem& item) override {
        while (true) {
            if (queue.wait_dequeue_timed(item, std::chrono::milliseconds(2))) return true;
            std::lock_guard lock(mutex_);
            if (!settle_asked_) continue;
            // Every request pushed before settle() belongs to this burst.
            if (queue.try_dequeue(item)) return true;
            settle_asked_ = false;
            return false;
        }
    }
    void batch_written() override {
        std::lock_guard lock(mutex_);
        ++written_;
        done_.notify_all();
    }
    // Ends the burst the writer is collecting (there must be one) and waits until it is written.
    void settle() {
        std::unique_lock lock(mutex_);
        const std::size_t target = written_ + 1;
        settle_asked_ = true;
        done_.wait(lock, [&] { return written_ >= target; });
    }
    std::size_t batches_written() {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool settle_asked_ = false;
    std::size_t written_ = 0;
};

} // namespace mod_test
