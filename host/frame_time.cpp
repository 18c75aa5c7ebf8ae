#include "host/frame_time.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace zanth::ftime {

namespace {

struct Recorder {
    std::mutex mutex;
    std::uint64_t begin_ns = 0;
    std::vector<Span> spans;
};

// Never destroyed: spans may still arrive from other threads while the process ends.
Recorder& recorder = *new Recorder;
std::atomic<bool> running{false};

} // namespace

std::uint64_t now_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void record_span(const char* name, std::uint64_t start_ns) {
    if (!running.load(std::memory_order_acquire)) return;
    const std::uint64_t end_ns = now_ns();
    std::lock_guard lock(recorder.mutex);
    if (!running.load(std::memory_order_relaxed) || recorder.spans.size() >= max_spans) return;
    const double start_s = (static_cast<double>(start_ns) - static_cast<double>(recorder.begin_ns)) / 1e9;
    const double duration_ms = (static_cast<double>(end_ns) - static_cast<double>(start_ns)) / 1e6;
    recorder.spans.push_back({name, start_s, duration_ms});
}

void start_recording() {
    std::lock_guard lock(recorder.mutex);
    recorder.spans.clear();
    recorder.begin_ns = now_ns();
    running.store(true, std::memory_order_release);
}

std::vector<Span> stop_recording() {
    std::lock_guard lock(recorder.mutex);
    running.store(false, std::memory_order_release);
    std::vector<Span> spans;
    spans.swap(recorder.spans);
    return spans;
}

bool recording() {
    return running.load(std::memory_order_acquire);
}

} // namespace zanth::ftime
