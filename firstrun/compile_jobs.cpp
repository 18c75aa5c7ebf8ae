#include "firstrun/compile_jobs.h"

#include "firstrun/active_progress.h"
#include "firstrun/first_run_log.h"
#include "platform/process.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace zanth::firstrun {

namespace fs = std::filesystem;

namespace {

// What the pool's threads share; it lives on run_jobs' stack for the call.
struct JobPool {
    const std::vector<CompileJob>& jobs;
    const fs::path& log_folder;
    std::string_view name;
    std::string& error;
    std::atomic<uint64_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex; // guards error and the first-failure report
};

void job_worker(JobPool& pool) {
    for (;;) {
        uint64_t i = pool.next.fetch_add(1);
        if (i >= pool.jobs.size() || pool.failed.load() || cancel_requested()) return;
        fs::path log_path = pool.log_folder / (std::string(pool.name) + "-" + std::to_string(i) + ".log");
        int result = run_tool(pool.jobs[i], log_path, cancel_flag());
        if (result == platform::process_cancelled) return;
        if (result != 0) {
            std::lock_guard lock(pool.mutex);
            if (!pool.failed.exchange(true)) {
                pool.error = std::string(pool.name) + " job " + std::to_string(i) + " failed (exit " +
                             std::to_string(result) + "):\n" + log_tail(log_path);
                log("%s", pool.error.c_str());
            }
            continue;
        }
        if (active_progress != nullptr) active_progress->done.fetch_add(1);
    }
}

} // namespace

bool run_jobs(const std::vector<CompileJob>& jobs, const fs::path& log_folder, std::string_view name,
              std::string& error) {
    JobPool pool{jobs, log_folder, name, error};
    size_t count = std::max<size_t>(std::min<size_t>(configured_build_jobs(), jobs.size()), 1);
    std::vector<std::thread> threads;
    threads.reserve(count);
    // A thread that cannot be created leaves the jobs to the ones that were; with none at
    // all, this thread works through the list itself.
    try {
        for (size_t t = 0; t < count; ++t) threads.emplace_back(job_worker, std::ref(pool));
    } catch (const std::system_error&) {
        if (threads.empty()) job_worker(pool);
    }
    for (std::thread& thread : threads) thread.join();
    return !pool.failed.load();
}

} // namespace zanth::firstrun
