/*
 * Maps the program's relative levels onto two kernel settings of the calling thread, its
 * scheduling policy and its nice value, and reads both back.
 */
#include "platform/thread_priority.h"

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zanth::platform {

namespace {

constexpr int nice_per_step = 5;

// A thread's nice value belongs to the thread alone when addressed by its own id.
id_t current_thread_id() {
    return static_cast<id_t>(gettid());
}

bool set_scheduler(int policy) {
    const sched_param parameters{};
    return sched_setscheduler(0, policy, &parameters) == 0;
}

} // namespace

bool set_current_thread_priority(int priority) {
    if (priority == thread_priority_idle) return set_scheduler(SCHED_IDLE);
    const int nice = priority >= -2 && priority <= 2 ? -priority * nice_per_step : 0;
    // The policy is set first, which also takes a thread out of the idle class. The nice value is
    // tried even if that fails.
    const bool normal_class = set_scheduler(SCHED_OTHER);
    const bool niced = setpriority(PRIO_PROCESS, current_thread_id(), nice) == 0;
    return normal_class && niced;
}

ThreadScheduling current_thread_scheduling() {
    ThreadScheduling scheduling;
    scheduling.idle = sched_getscheduler(0) == SCHED_IDLE;
    // -1 is a legitimate nice value, so only errno, cleared beforehand, tells a failure apart.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, current_thread_id());
    scheduling.nice = errno == 0 ? nice : 0;
    return scheduling;
}

} // namespace zanth::platform
