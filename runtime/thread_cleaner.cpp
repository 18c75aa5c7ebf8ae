/*
 * Frees guest thread contexts on a thread of its own, fed through a queue by dispose. Starting and
 * joining share a mutex, and a joined cleaner can be started again.
 */
#include "runtime/thread_cleaner.h"

#include "platform/crash_signals.h"
#include "runtime/guest_threads.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace drovik::threads {

namespace {

// Never destroyed: the cleaner and guest threads may still run while the process ends.
BlockingQueue<UltraThreadContext*>& finished = *new BlockingQueue<UltraThreadContext*>;
std::atomic<bool> stop_requested{false};
std::mutex cleaner_mutex;
std::thread& cleaner = *new std::thread;

void free_context(UltraThreadContext* context) {
    // The host thread may still be returning from dispose, and its thread object lives in the
    // context, so it must end before the delete.
    if (context->host_thread.joinable()) {
        context->host_thread.join();
    }
    delete context;
    detail::context_freed();
}

void cleaner_loop() {
    zanth::platform::add_crash_stack_for_thread();
    UltraThreadContext* context = nullptr;
    while (!stop_requested.load(std::memory_order_acquire)) {
        // The wait is timed so that a stop request is noticed even when no context arrives.
        if (finished.wait_dequeue_timed(context, 10'000)) {
            free_context(context);
        }
    }
    while (finished.try_dequeue(context)) {
        free_context(context);
    }
}

} // namespace

void start_cleaner_thread() {
    std::lock_guard lock(cleaner_mutex);
    if (cleaner.joinable()) {
        return;
    }
    // Clears the request left by an earlier join, which would otherwise end the new loop at once.
    stop_requested.store(false, std::memory_order_release);
    cleaner = std::thread(cleaner_loop);
}

void dispose(UltraThreadContext* context) {
    finished.enqueue(context);
}

void join_cleaner_thread() {
    std::lock_guard lock(cleaner_mutex);
    if (!cleaner.joinable()) {
        return;
    }
    stop_requested.store(true, std::memory_order_release);
    cleaner.join();
}

} // namespace drovik::threads
