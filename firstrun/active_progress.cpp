/*
 * Holds the single record pointer that the build stages report into, and tests it for null on each
 * access so that callers work without a record too.
 */
#include "firstrun/active_progress.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>

namespace zanth::firstrun {

BuildProgress* active_progress = nullptr;

void set_failure_kind(FailureKind kind) {
    if (active_progress != nullptr) active_progress->failure_kind.exchange(static_cast<int32_t>(kind));
}

bool cancel_requested() {
    return active_progress != nullptr && (active_progress->cancel.load() & 1) != 0;
}

const std::atomic<uint8_t>* cancel_flag() {
    return active_progress != nullptr ? &active_progress->cancel : nullptr;
}

unsigned configured_build_jobs() {
    unsigned threads = platform::hardware_threads();
    if (const char* value = std::getenv("ZANTH_BUILD_JOBS")) {
        int asked = std::atoi(value);
        // With 8 hardware threads, 100 is cut to 32 and 3 stays 3; text without a leading number
        // reads as 0.
        if (asked > 0) return std::min(static_cast<unsigned>(asked), threads * max_build_jobs_per_thread);
    }
    return threads;
}

} // namespace zanth::firstrun
