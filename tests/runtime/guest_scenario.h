// Test vehicle for the console-OS layer: guest routines written in C++ with the translated-function
// signature, reached through a function map that stands in for the game library's lookup, and driving
// guest records in real guest memory through the host table's entries.
#pragma once

#include "runtime/guest_memory.h"
#include "runtime/lightweight_semaphore.h"
#include "vexil/context.h"
#include "vexil/host_table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace guest_test {

// Guest memory, reserved once for the whole test program.
std::uint8_t* rdram();

// Guest addresses of the records a scenario uses. Scenarios zero this area before they start.
inline constexpr std::uint32_t area_start = 0x8020'0000u;
inline constexpr std::uint32_t area_end = 0x8070'0000u;
inline std::uint32_t thread_address(int index) {
    return 0x8020'0000u + 0x1B0u * static_cast<std::uint32_t>(index);
}
inline std::uint32_t queue_address(int index) {
    return 0x8030'0000u + 0x20u * static_cast<std::uint32_t>(index);
}
inline std::uint32_t message_array(int index) {
    return 0x8031'0000u + 0x100u * static_cast<std::uint32_t>(index);
}
inline std::uint32_t stack_top(int index) {
    return 0x8041'0000u + 0x1000u * static_cast<std::uint32_t>(index);
}
inline std::uint32_t timer_address(int index) {
    return 0x8050'0000u + 0x20u * static_cast<std::uint32_t>(index);
}
// Where routines receive messages into.
inline std::uint32_t scratch_word(int index) {
    return 0x8060'0000u + 4u * static_cast<std::uint32_t>(index);
}

// Calls of the host table entries in the guest convention, from a routine's own register file.
class Guest {
public:
    Guest(std::uint8_t* memory, vexil_context* ctx) : rdram_(memory), ctx_(ctx) {}

    std::uint8_t* rdram() const { return rdram_; }
    std::int32_t send(std::uint32_t queue, std::uint32_t message, std::uint32_t flag);
    std::int32_t jam(std::uint32_t queue, std::uint32_t message, std::uint32_t flag);
    std::int32_t receive(std::uint32_t queue, std::uint32_t address, std::uint32_t flag);
    void create_queue(std::uint32_t queue, std::uint32_t messages, std::int32_t capacity);
    void create_thread(std::uint32_t thread, std::int32_t id, std::uint32_t entry, std::uint32_t argument,
                       std::uint32_t stack, std::int32_t priority);
    void start(std::uint32_t thread);
    void stop(std::uint32_t thread);
    void destroy(std::uint32_t thread);
    void set_priority(std::uint32_t thread, std::int32_t priority);
    std::int32_t priority(std::uint32_t thread);
    std::int32_t id(std::uint32_t thread);
    std::uint32_t count_low();
    std::uint64_t time();
    std::int32_t set_timer(std::uint32_t timer, std::uint64_t countdown, std::uint64_t interval,
                           std::uint32_t queue, std::uint32_t message);
    [[noreturn]] void pause();

    std::uint32_t word(std::uint32_t address) const { return vexil::guest::read_u32(rdram_, address); }

private:
    void call(void (*entry)(std::uint8_t*, vexil_context*), std::uint64_t a0 = 0, std::uint64_t a1 = 0,
              std::uint64_t a2 = 0, std::uint64_t a3 = 0);
    std::uint8_t* rdram_;
    vexil_context* ctx_;
};

using Routine = std::function<void(Guest&)>;

// One scenario of guest threads. The test thread plays the game's start thread: it creates threads and
// starts the first. The routine that ends the scenario calls finish(); afterwards every thread is
// destroyed and the scenario waits until the thread cleaner has freed them all. While it lives, the host
// table's function lookup is the scenario's function map; then the lookup it found comes back.
class Scenario {
public:
    Scenario();
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Enters a routine in the function map; returns its guest address.
    std::uint32_t enter(Routine routine);
    // Creates thread `index` running `routine`, from the test thread.
    std::uint32_t create(int index, std::int32_t id, std::int32_t priority, Routine routine);
    // Starts a thread from the test thread: it runs at once.
    void start(int index);
    // Waits for finish(); a scenario that never finishes ends the program with status 3.
    void wait_done();
    // Marks that a thread idles in pause_self, so the end of the scenario wakes it.
    void idles(int index) { idle_ = index; }

    // Called by the routine that ends the scenario: reports the end and keeps the processor until the
    // scenario destroys its threads.
    void finish();
    // Appends to the log (only the thread that holds the processor does).
    void log(std::string entry) { log_.push_back(std::move(entry)); }
    const std::vector<std::string>& entries() const { return log_; }

private:
    vexil_get_function_t get_function_before_;
    std::vector<int> created_;
    std::vector<std::string> log_;
    drovik::LightweightSemaphore done_{0, drovik::guest_semaphore_spins};
    int idle_ = -1;
};

// Builds a scenario with `build` (which creates its threads), starts thread 0, and returns the log once
// the scenario has ended and every thread is gone.
std::vector<std::string> run_scenario(void (*build)(Scenario& s));

} // namespace guest_test
