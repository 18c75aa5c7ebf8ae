// Taking a lock with a deadline, for the end of the process, which must not wait for a stuck writer
// for ever. The lock is tried again every millisecond rather than waited on with a timed lock: the
// thread checker's runtime does not see a lock taken with a deadline, and would report its unlock.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>

namespace vexil {

// The mutex locked, or a lock that owns nothing when the deadline came first.
inline std::unique_lock<std::mutex> lock_until(std::mutex& mutex,
                                               std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex, std::try_to_lock);
    while (!lock.owns_lock() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.try_lock();
    }
    return lock;
}

} // namespace vexil
