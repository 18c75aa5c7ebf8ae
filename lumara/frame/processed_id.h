// The id of the last item a consumer thread processed (workloads, presents), which other threads
// wait to reach. Ids are 64-bit counters starting at 1; waiting for an id returns once the counter
// reaches it or the counter was stopped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Lumara {

class ProcessedId {
public:
    void wait(uint64_t id) {
        std::unique_lock lock(mutex_);
        condition_.wait(lock, [&] { return processed_ >= id || stopped_; });
    }
    // False when the deadline came first.
    bool waitUntil(uint64_t id, std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        return condition_.wait_until(lock, deadline, [&] { return processed_ >= id || stopped_; });
    }
    void set(uint64_t id) {
        {
            std::lock_guard lock(mutex_);
            processed_ = id;
        }
        condition_.notify_all();
    }
    uint64_t get() {
        std::lock_guard lock(mutex_);
        return processed_;
    }
    // Releases every waiter, now and later.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        condition_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    uint64_t processed_ = 0;
    bool stopped_ = false;
};

} // namespace Lumara
