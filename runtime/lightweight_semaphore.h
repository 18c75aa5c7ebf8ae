// The runtime's light-weight semaphore: an atomic count in front of an OS semaphore, so a hand-off
// between two runtime threads usually costs no system call.
#pragma once

#include <concurrentqueue/blockingconcurrentqueue.h>
#include <concurrentqueue/lightweightsemaphore.h>

namespace drovik {

using LightweightSemaphore = moodycamel::LightweightSemaphore;

// Guest threads' own semaphores and start-up hand-shakes: the other side answers within microseconds,
// so spinning long before sleeping pays off.
inline constexpr int guest_semaphore_spins = 10'000;
// Blocking queues (external messages, timer actions, finished threads) may stay empty for a long time.
inline constexpr int queue_semaphore_spins = 100;

// Traits of the runtime's blocking concurrent queues.
struct BlockingQueueTraits : moodycamel::ConcurrentQueueDefaultTraits {
    static const int MAX_SEMA_SPINS = queue_semaphore_spins;
};

template <typename T> using BlockingQueue = moodycamel::BlockingConcurrentQueue<T, BlockingQueueTraits>;

} // namespace drovik
