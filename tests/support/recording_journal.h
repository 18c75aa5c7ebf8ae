// What the recording device saw, shared by the device and every object it made; any thread may add.
// Events are the creations and releases of objects in order ("create commandQueue", "release
// commandFence"); faults are the misuses of the render interface it noticed (a command recorded into
// a closed list, a copy outside a buffer, a list submitted while still open, ...), so that a test can
// require none.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace ferrin_recording {

class RecordingJournal {
public:
    void fault(std::string text) {
        std::lock_guard lock(mutex_);
        faults_.push_back(std::move(text));
    }
    void event(std::string text) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(text));
    }
    std::vector<std::string> faults() const {
        std::lock_guard lock(mutex_);
        return faults_;
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> faults_;
    std::vector<std::string> events_;
};

} // namespace ferrin_recording
