// The bounded queue of captured frames waiting to become PNG files, and the writer threads that drain
// it, so that encoding never stalls the present thread. The queue holds at most 512 MiB of first-image
// pixels; a job past that is dropped and counted. Shutting down lets the writers finish every queued
// job and joins them; a job offered afterwards is dropped and counted too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zanth::capture {

// One picture of a job: RGBA pixels (bytes R, G, B, A in memory order), rows top to bottom.
struct Image {
    std::filesystem::path path;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;
};

struct Job {
    std::uint64_t frame = 0;
    bool shown = true; // the frame was also put on screen
    Image first;
    Image second; // written only when it has pixels: the console's own image beside a present
};

inline constexpr std::uint64_t pending_limit = 0x20000000; // 512 MiB
inline constexpr unsigned writer_count = 3;

// What a job weighs against the limit: its first image's pixel bytes.
std::uint64_t job_bytes(const Job& job);
// Whether a job of `bytes` joins a queue holding `pending` bytes under `limit`.
constexpr bool fits(std::uint64_t pending, std::uint64_t bytes, std::uint64_t limit = pending_limit) {
    return pending <= limit && bytes <= limit - pending;
}

class CaptureQueue {
public:
    using Write = std::function<void(Job& job)>;

    // `write` runs on the writer threads, several at once; `dropped` counts the jobs turned away.
    CaptureQueue(std::uint64_t limit, unsigned writers, Write write, std::atomic<std::uint64_t>& dropped);
    ~CaptureQueue();

    CaptureQueue(const CaptureQueue&) = delete;
    CaptureQueue& operator=(const CaptureQueue&) = delete;

    // Queues the job and wakes one writer, starting the writers with the first job; false when the job
    // was dropped.
    bool enqueue(Job job);
    // Takes no more jobs, waits until the writers wrote every queued one, and joins them.
    void shutdown();

    std::uint64_t pending_bytes() const;

private:
    void writer_thread();

    const std::uint64_t limit_;
    const unsigned writers_;
    const Write write_;
    std::atomic<std::uint64_t>& dropped_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::uint64_t pending_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_; // started with the first job, under mutex_
};

// The process's queue: its jobs are written as PNG files by three writers, each logging
// "[lumara] present N: WxH -> path"; the dropped jobs count in the run statistics. It is never
// destroyed, so that a present thread still running at exit finds it.
void enqueue(Job job);
// On the way out of the program, before the process ends: writes what is queued and joins the writers.
void shutdown();

} // namespace zanth::capture
