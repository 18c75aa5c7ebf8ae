// The ride's state, shared by recording and playback (ride.cpp) and step mode (ride_step.cpp): one
// record under the ride lock, with the capture hold's condition variable.
#pragma once

#include "input/ride.h"
#include "input/ride_file.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zanth::ride {

struct TraceEntry {
    std::uint64_t at = 0;
    std::uint32_t state = 0, run = 0, scale = 0;
    std::uint64_t gfx = 0;
};

// Step mode's tracker of a step-mode ride: 0 idle, 1 armed, 2 bound, 3 ended, 4 failed.
struct StepTracker {
    int phase = 0;
    std::uint32_t error_code = 0;
    std::uint64_t arm_gen = 0, bound_gen = 0, steps = 0;
    std::uint32_t bound_body = 0;
};

struct State {
    Mode mode = Mode::off;
    std::string path;
    std::vector<ReadRecord> reads;
    std::size_t next = 0;
    std::uint64_t start_gen = 0;
    bool start_run = false;
    std::array<std::uint64_t, 16> samples{};
    bool write_failed = false;
    std::uint64_t done = 0;
    std::string request = "none";
    std::string error = "none";
    bool hold_requested = false, hold_pending = false, hold_active = false, hold_timed_out = false;
    bool trace = false;
    std::uint64_t trace_hash = 0, trace_base = 0, traced = 0;
    std::vector<TraceEntry> trace_entries;
    // Step mode.
    bool step_requested = false;
    bool step_ride = false;
    StepTracker tracker;
    bool deferred_write = false;
    std::string deferred_reason;
    bool stop_pending = false;
    std::uint64_t input_events = 0, writer_events = 0, tick_writes = 0, restores = 0;
    bool override_installed = false;
    RideHeader header;
};

State& state();
std::mutex& ride_lock();
std::condition_variable& hold_wake();
std::atomic<std::uint64_t>& published_position();
std::atomic<bool>& step_installed();

// The running game's memory, null before it runs.
std::uint8_t* guest_memory();

// The course generation (the course-start count, or the tests' stand-in).
std::uint64_t course_generation();

// Ends the ride with `reason` (lock held).
void finish(State& s, const std::string& reason);
void release_hold(State& s);

// What arming gives step mode, applied once the current ride has ended.
struct StepArm {
    bool step = false;
    std::uint64_t arm_gen = 0;
    RideHeader header;
};

// Step mode's parts of the ride (lock held). `can_start` and the arming checks leave their failure word
// in the request word and return false, before the current ride is touched.
bool can_start(State& s);
bool step_arm_record(State& s, StepArm& arm);
bool step_arm_play(State& s, const RideFile& file, StepArm& arm);
void step_apply(State& s, const StepArm& arm);
void step_on_read(State& s);
// With the trace on, the line of a step-mode ride's read about to be recorded or played: the first
// reads and the one that finds the end of a playback.
void step_trace_read(const State& s);
void step_on_finish(State& s, const std::string& reason, bool recording);
bool step_defers_stop(const State& s);
void step_at_quit(State& s);
void drain_step_write(State& s);
void fail_step_locked(State& s, const std::string& word, std::uint32_t code);
void publish_installed(const State& s);

} // namespace zanth::ride
