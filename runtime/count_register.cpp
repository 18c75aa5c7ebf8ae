/*
 * Converts clock nanoseconds to counts and back, relative to a shared time base; the game's time
 * is that count less an offset. Clock, base and offset are separate atomics, so a change of clock
 * is not one step for other threads.
 */
#include "runtime/count_register.h"

#include <atomic>
#include <chrono>

namespace drovik::timer {

namespace {

std::atomic<Clock> clock_in_use{&steady_clock_ns};
std::atomic<std::uint64_t> time_base{steady_clock_ns()};
std::atomic<std::uint64_t> time_offset{0};

} // namespace

std::uint64_t steady_clock_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void use_clock(Clock clock) {
    clock_in_use.store(clock, std::memory_order_release);
    time_base.store(clock(), std::memory_order_release);
}

std::uint64_t now_ns() {
    return clock_in_use.load(std::memory_order_acquire)();
}

std::uint64_t time_base_ns() {
    return time_base.load(std::memory_order_acquire);
}

std::uint64_t count_at(std::uint64_t ns) {
    // Whole microseconds come first: 1,999 ns past the base is 1 microsecond, which gives 46
    // counts. A time before the base would wrap the unsigned difference.
    return (ns - time_base_ns()) / 1000 * 46875 / 1000;
}

std::uint64_t host_time_of_count(std::uint64_t count) {
    return time_base_ns() + count * 1000 / 46875 * 1000;
}

std::uint64_t get_count() {
    return count_at(now_ns());
}

std::uint64_t get_time() {
    return get_count() - time_offset.load(std::memory_order_acquire);
}

void set_time(std::uint64_t t) {
    // A time ahead of the count wraps the offset, and get_time wraps it back: at count 100,
    // setting 500 still reads 500.
    time_offset.store(get_count() - t, std::memory_order_release);
}

} // namespace drovik::timer
