/*
 * Moves captured frames from the thread that offers them to writer threads that encode them.
 * `enqueue` weighs a job against the limit and queues it under the mutex; `writer_thread` takes it
 * out under the same mutex but writes it unlocked, so writers encode side by side and new jobs can
 * still come in. `shutdown` sets `stopping_`, after which the writers empty the queue and leave.
 * The free functions at the end run all this on one process-wide queue whose write step is
 * `write_job`.
 */
#include "gfx/capture_queue.h"

#include "gfx/png_writer.h"
#include "host/stats.h"
#include "platform/thread_name.h"
#include "platform/utf8.h"

#include <cstdio>
#include <exception>
#include <string>

namespace zanth::capture {

namespace {

bool write_image(const Job& job, const Image& image) {
    const bool written = dump::write_png(image.path, image.pixels, static_cast<int>(image.width),
                                         static_cast<int>(image.height));
    // A missing file must not be logged as written.
    if (!written) {
        std::fprintf(stderr, "[lumara] present %llu: cannot write %s\n",
                     static_cast<unsigned long long>(job.frame), platform::escaped_path(image.path).c_str());
    }
    return written;
}

// The second image is tried even if the first failed, but only the first decides whether the job
// is counted and logged.
void write_job(Job& job) {
    const bool first = write_image(job, job.first);
    if (!job.second.pixels.empty()) write_image(job, job.second);
    if (!first) return;
    stats().present_dumps.fetch_add(1);
    std::printf("[lumara] present %llu: %dx%d%s -> %s\n", static_cast<unsigned long long>(job.frame),
                static_cast<int>(job.first.width), static_cast<int>(job.first.height),
                job.shown ? "" : " (not shown: window occluded)",
                platform::escaped_path(job.first.path).c_str());
    std::fflush(stdout);
}

CaptureQueue& process_queue() {
    // Never destroyed: the present thread may still offer a frame while the process ends.
    static CaptureQueue* queue = new CaptureQueue(pending_limit, writer_count, &write_job, stats().dropped_captures);
    return *queue;
}

} // namespace

// A 1920x1080 image weighs 8,294,400 bytes, so 64 of them fit under the 512 MiB limit. The second
// image is not weighed.
std::uint64_t job_bytes(const Job& job) {
    return std::uint64_t{4} * job.first.pixels.size();
}

CaptureQueue::CaptureQueue(std::uint64_t limit, unsigned writers, Write write, std::atomic<std::uint64_t>& dropped)
    : limit_(limit), writers_(writers), write_(std::move(write)), dropped_(dropped) {}

CaptureQueue::~CaptureQueue() {
    shutdown();
}

bool CaptureQueue::enqueue(Job job) {
    // Taken before the job is moved into the queue, which empties it.
    const std::uint64_t bytes = job_bytes(job);
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !fits(pending_, bytes, limit_)) {
            dropped_.fetch_add(1);
            return false;
        }
        pending_ += bytes;
        jobs_.push_back(std::move(job));
        // Started under the mutex and only while not stopping, so `shutdown` cannot miss a thread.
        if (threads_.empty()) {
            for (unsigned i = 0; i < writers_; ++i) threads_.emplace_back(&CaptureQueue::writer_thread, this);
        }
    }
    wake_.notify_one();
    return true;
}

void CaptureQueue::shutdown() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // The threads are joined outside the lock, since the writers need the mutex to drain the
        // queue. A second call, such as the destructor's, finds no threads and returns.
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& thread : threads) thread.join();
}

std::uint64_t CaptureQueue::pending_bytes() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void CaptureQueue::writer_thread() {
    platform::set_current_thread_name("Capture Writer");
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
            // Reached with no jobs only when stopping; while jobs remain, the writers carry on.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // The weight goes when a writer takes the job, so jobs being written no longer count
            // against the limit.
            pending_ -= job_bytes(job);
        }
        // An exception that left the thread's function would end the process; here it costs only
        // this job.
        try {
            write_(job);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "[lumara] present %llu: cannot write: %s\n",
                         static_cast<unsigned long long>(job.frame), error.what());
        }
    }
}

void enqueue(Job job) {
    process_queue().enqueue(std::move(job));
}

void shutdown() {
    // If nothing was ever captured, no writers exist and this returns at once.
    process_queue().shutdown();
}

} // namespace zanth::capture
