/*
 * Timed spans are gathered from several threads into one list while a recording runs.
 * start_recording empties the list, sets the zero point and raises the flag; record_span adds
 * entries until the flag falls or the list is full; take_spans hands the list over and leaves it
 * empty. The mutex guards the list and each change of the flag.
 */
#include "host/frame_time.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace zanth::ftime {

namespace {

struct Recorder {
    std::mutex mutex;
    std::vector<Span> spans;
};

// Never destroyed: spans may still arrive from other threads while the process ends.
Recorder& recorder = *new Recorder;
// Stored before the flag is raised (release), read after it was seen raised (acquire).
std::atomic<std::uint64_t> begin_ns{0};
std::atomic<bool> running{false};

} // namespace

std::uint64_t now_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void record_span(const char* name, std::uint64_t start_ns) {
    // A cheap way out that takes no lock while nothing is being recorded.
    if (!running.load(std::memory_order_acquire)) return;
    const std::uint64_t end_ns = now_ns();
    const double duration_ms = (static_cast<double>(end_ns) - static_cast<double>(start_ns)) / 1e6;
    std::lock_guard lock(recorder.mutex);
    // Tested again under the lock, because the recording may have ended since the first test.
    if (!running.load(std::memory_order_relaxed) || recorder.spans.size() >= max_spans) return;
    const double start_s =
        (static_cast<double>(start_ns) - static_cast<double>(begin_ns.load(std::memory_order_relaxed))) / 1e9;
    recorder.spans.push_back({name, start_s, duration_ms});
}

void append_span(const Span& span) {
    std::lock_guard lock(recorder.mutex);
    // Added whether or not a recording runs, and not held to max_spans.
    recorder.spans.push_back(span);
}

bool start_recording(std::uint64_t t0_ns) {
    std::lock_guard lock(recorder.mutex);
    if (running.load(std::memory_order_relaxed)) return false;
    recorder.spans.clear();
    begin_ns.store(t0_ns, std::memory_order_relaxed);
    running.store(true, std::memory_order_release);
    return true;
}

bool end_recording() {
    std::lock_guard lock(recorder.mutex);
    return running.exchange(false, std::memory_order_acq_rel);
}

std::vector<Span> take_spans() {
    std::lock_guard lock(recorder.mutex);
    std::vector<Span> spans;
    spans.swap(recorder.spans);
    return spans;
}

std::vector<Span> stop_recording() {
    end_recording();
    return take_spans();
}

bool recording() {
    return running.load(std::memory_order_acquire);
}

} // namespace zanth::ftime
