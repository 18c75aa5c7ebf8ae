// Scheduling priority of the calling thread, in the relative levels the program's threads ask for.
#pragma once

namespace zanth::platform {

// The idle level: the thread runs only when nothing else wants the processor (Linux's idle class).
inline constexpr int thread_priority_idle = -15;

// Sets the calling thread's priority. thread_priority_idle moves it into the idle class; -2 to 2 are
// steps below and above normal, each step five nice values (-2 is nice 10, 2 is nice -10); any other
// value is normal. Raising a thread above normal needs a privilege the process may lack. Returns
// false when the system refused.
bool set_current_thread_priority(int priority);

// How the system schedules the calling thread.
struct ThreadScheduling {
    bool idle = false; // in the idle class
    int nice = 0;
};
ThreadScheduling current_thread_scheduling();

} // namespace zanth::platform
