/*
 * Records the answers of pad reads and plays them back one per read, lined up with course starts.
 * Starting a ride only arms it; on_pad_read notices the next change of the course generation,
 * begins the ride and then stores or replaces an answer on each call until finish ends it.
 * Requests, status queries and pad reads share one State under ride_lock, and the helpers that
 * take a State& expect their caller to hold that lock. A requested hold can keep a pad read
 * waiting after a ride has ended.
 */
#include "input/ride.h"

#include "gamedata/game_symbols.h"
#include "gfx/course_starts.h"
#include "gfx/game_symbol_source.h"
#include "host/stats.h"
#include "input/ride_state.h"
#include "runtime/guest_memory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace zanth::ride {

namespace {

// Replaceable sources, each read atomically without ride_lock. With null, the generation comes
// from drawdist, the time from steady_clock, and there is no memory to sample.
std::atomic<GenerationSource> generation_source{nullptr};
std::atomic<Clock> clock_source{nullptr};
std::atomic<MemorySource> memory_source{nullptr};

// The standard 64-bit FNV-1a basis and prime, shared by the trace hash and fnv1a64.
constexpr std::uint64_t fnv_basis = 0xcbf29ce484222325ull;
constexpr std::uint64_t fnv_prime = 0x100000001b3ull;
constexpr std::uint64_t hold_ns = 20'000'000'000ull;
// Goes into the trace in place of a word that has no usable address, so the hash still folds three
// words per sample.
constexpr std::uint32_t missing_word = 0xFFFF'FFFFu;

const char* mode_name(Mode mode) {
    switch (mode) {
    case Mode::rec_armed:
        return "rec-armed";
    case Mode::rec:
        return "rec";
    case Mode::play_armed:
        return "play-armed";
    case Mode::play:
        return "play";
    case Mode::off:
        break;
    }
    return "off";
}

// Armed modes do not count: for them a new course generation begins the ride, while for a running
// one it ends it.
bool running(const State& s) {
    return s.mode == Mode::rec || s.mode == Mode::play;
}

std::uint64_t now_ns() {
    const Clock clock = clock_source.load();
    if (clock != nullptr) return clock();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Checked before each guest read here; the address must be a multiple of 4 and lie in console
// memory.
bool word_address(std::uint64_t address) {
    return address % 4 == 0 && gamehooks::in_console_memory(address);
}

// Feeds the low byte first by shifting, so the hash does not depend on the host's byte order:
// 0x01020304 goes in as 04, 03, 02, 01.
void fold(std::uint64_t& hash, std::uint32_t value) {
    for (int byte = 0; byte < 4; ++byte) {
        hash ^= (value >> (8 * byte)) & 0xFFu;
        hash *= fnv_prime;
    }
}

void reset_trace(State& s) {
    // Read again for each ride; any value other than exactly "1" leaves the trace off.
    const char* trace = std::getenv("ZANTH_RIDE_TRACE");
    s.trace = trace != nullptr && std::string_view(trace) == "1";
    s.trace_entries.clear();
    s.trace_hash = fnv_basis;
    s.trace_base = 0;
    s.traced = 0;
}

// The player's physics state into the samples and, with the trace on, the trace.
void sample_state(State& s) {
    const MemorySource source = memory_source.load();
    const std::uint8_t* rdram = source != nullptr ? source() : nullptr;
    const GameSymbols* table = gamehooks::symbols();
    if (rdram == nullptr || table == nullptr || !word_address(table->gQuorin)) return;
    const std::uint32_t player = vexil::guest::read_u32(rdram, table->gQuorin);
    // Added in 64 bits so that a large pointer plus the offset cannot wrap round to a low address
    // that would pass the check.
    const std::uint64_t field = std::uint64_t{player} + table->Quorin_PhysState;
    // Also covers a null player pointer, whose top bit is clear; such a read is neither counted
    // nor traced.
    if ((player & 0x8000'0000u) == 0 || !word_address(field)) return;
    const std::uint32_t physics = vexil::guest::read_u32(rdram, field);
    // A state beyond the array is left out of the counts but can still enter the trace.
    if (physics < s.samples.size()) ++s.samples[physics];
    // In playback, the read that finds the recording used up consumes no input, so it is not
    // traced.
    if (!s.trace || (s.mode == Mode::play && s.next >= s.reads.size())) return;
    // No edition names a run-active word.
    const std::uint32_t run = missing_word;
    const std::uint32_t scale =
        word_address(table->gTimeScale) ? vexil::guest::read_u32(rdram, table->gTimeScale) : missing_word;
    const std::uint64_t tasks = stats().gfx_tasks.load();
    // Makes the graphics task counts relative to the first traced read, which therefore shows 0.
    if (s.traced == 0) s.trace_base = tasks;
    fold(s.trace_hash, physics);
    fold(s.trace_hash, run);
    fold(s.trace_hash, scale);
    // The hash covers every traced read, but an entry is stored only when one of the three values
    // differs from the last entry. States 5, 5, 7 give entries at 0 and 2.
    const bool changed = s.trace_entries.empty() || s.trace_entries.back().state != physics ||
                         s.trace_entries.back().run != run || s.trace_entries.back().scale != scale;
    if (changed) s.trace_entries.push_back({s.traced, physics, run, scale, tasks - s.trace_base});
    ++s.traced;
}

void wait_hold(State& s, std::unique_lock<std::mutex>& lock) {
    if (!s.hold_pending) return;
    s.hold_active = true;
    const std::uint64_t start = now_ns();
    // Caps the deadline at the largest value, since a sum that wrapped would lie in the past and
    // end the hold at once.
    const std::uint64_t deadline =
        start > std::numeric_limits<std::uint64_t>::max() - hold_ns ? std::numeric_limits<std::uint64_t>::max()
                                                                     : start + hold_ns;
    while (s.hold_pending) {
        if (now_ns() >= deadline) {
            s.hold_pending = false;
            s.hold_timed_out = true;
            std::printf("[zanth] ride: capture hold timed out\n");
            std::fflush(stdout);
            break;
        }
        // Waiting gives up ride_lock, so set_hold or stop can release the hold meanwhile. The
        // short timeout makes the loop check the clock again even when nobody notifies, which a
        // replaced clock needs.
        hold_wake().wait_for(lock, std::chrono::milliseconds(10));
    }
    s.hold_active = false;
}

// The ride's per-ride values back to a fresh start for `path`.
void begin_ride(State& s, const std::string& path) {
    // Sets no mode; the callers do that afterwards. The generation stored here is the one at
    // arming time, and on_pad_read begins the ride when it sees a different one.
    s.path = path;
    s.next = 0;
    published_position().store(0);
    s.samples = {};
    reset_trace(s);
    s.start_gen = course_generation();
    s.write_failed = false;
    s.error = "none";
}

bool arm_record(std::string_view path, bool step) {
    std::lock_guard lock(ride_lock());
    State& s = state();
    s.request = "none";
    if (!can_start(s)) return false;
    StepArm arm;
    // Both refusals come before finish, so a request that fails leaves the ride in progress alone.
    if (step && !step_arm_record(s, arm)) return false;
    finish(s, "a new ride");
    release_hold(s);
    step_apply(s, arm);
    // finish has to run first, because it writes these reads to the file of the recording being
    // replaced.
    s.reads.clear();
    // No edition names a run-active word, so every ride starts at a course boundary.
    s.start_run = false;
    begin_ride(s, std::string(path));
    s.mode = Mode::rec_armed;
    return true;
}

} // namespace

State& state() {
    static State s;
    return s;
}

std::mutex& ride_lock() {
    static std::mutex lock;
    return lock;
}

std::condition_variable& hold_wake() {
    static std::condition_variable wake;
    return wake;
}

// Mirrors the state's next index, so play_position can be asked without waiting for ride_lock.
std::atomic<std::uint64_t>& published_position() {
    static std::atomic<std::uint64_t> position{0};
    return position;
}

std::uint64_t course_generation() {
    const GenerationSource source = generation_source.load();
    return source != nullptr ? source() : drawdist::course_starts();
}

void release_hold(State& s) {
    // Cleared before the notification, since wait_hold leaves its loop on this flag and not on the
    // wake-up itself.
    s.hold_pending = false;
    hold_wake().notify_all();
}

// Ends whatever mode is current. An armed ride has no reads to write or report, so for it the done
// count stays the same and no hold is set up.
void finish(State& s, const std::string& reason) {
    const Mode mode = s.mode;
    if (mode == Mode::play) {
        std::printf("[zanth] ride: played %zu of %zu reads (%s)\n", s.next, s.reads.size(), reason.c_str());
        ++s.done;
    }
    // A step recording is not written at this point; step_on_finish is told below that a recording
    // ended.
    if (mode == Mode::rec && !s.step_ride) {
        s.write_failed = write_file(s.path, s.reads, false, s.header, s.start_run, reason);
        ++s.done;
    }
    if (mode == Mode::play || mode == Mode::rec) {
        std::printf("[zanth] ride: physics state samples");
        for (std::size_t state = 0; state < s.samples.size(); ++state)
            if (s.samples[state] != 0) std::printf(" %zu:%llu", state, static_cast<unsigned long long>(s.samples[state]));
        std::printf("\n");
        if (s.trace) {
            std::printf("[zanth] ride: trace reads=%zu hash=%016llx (state/run/timescale before each consumed input)\n",
                        static_cast<std::size_t>(s.traced), static_cast<unsigned long long>(s.trace_hash));
            for (const TraceEntry& e : s.trace_entries)
                std::printf("[zanth] ride: trace at=%zu state=%u run=%u scale=%u gfx=%llu\n",
                            static_cast<std::size_t>(e.at), e.state, e.run, e.scale,
                            static_cast<unsigned long long>(e.gfx));
        }
    }
    std::fflush(stdout);
    s.mode = Mode::off;
    s.stop_pending = false;
    if (s.step_ride) step_on_finish(s, reason, mode == Mode::rec);
    // Only a ride that was really running leads to a hold. This just marks it; the waiting happens
    // in on_pad_read.
    if ((mode == Mode::play || mode == Mode::rec) && s.hold_requested) s.hold_pending = true;
}

bool set_step(std::string_view text) {
    std::lock_guard lock(ride_lock());
    State& s = state();
    if (text != "1/30") {
        s.request = "step-unsupported-value";
        return false;
    }
    s.step_requested = true;
    return true;
}

bool step_requested() {
    std::lock_guard lock(ride_lock());
    return state().step_requested;
}

bool start_record(std::string_view path) {
    // step_requested takes and releases ride_lock before arm_record locks it; the mutex is not
    // recursive, so the two must not nest.
    return arm_record(path, step_requested());
}

bool start_record_stepped(std::string_view path, std::string_view step) {
    if (step != "1/30") {
        std::lock_guard lock(ride_lock());
        state().request = "step-unsupported-value";
        return false;
    }
    return arm_record(path, true);
}

bool start_play(std::string_view path_text) {
    std::lock_guard lock(ride_lock());
    State& s = state();
    const std::string path(path_text);
    s.request = "none";
    if (!can_start(s)) return false;
    // Playing the file that is being recorded: the recording is finished first, so that read_file
    // finds it written.
    if (s.mode == Mode::rec && !s.step_ride && s.path == path) {
        finish(s, "a new ride");
        release_hold(s);
    }
    // Read and checked before the current ride is finished, so a file that cannot be used does not
    // end a ride on another path.
    RideFile file = read_file(path);
    if (!file.valid) {
        s.request = file.failure;
        return false;
    }
    StepArm arm;
    if (!step_arm_play(s, file, arm)) return false;
    finish(s, "a new ride");
    release_hold(s);
    step_apply(s, arm);
    s.reads = std::move(file.reads);
    s.start_run = file.start_run;
    begin_ride(s, path);
    s.mode = Mode::play_armed;
    return true;
}

void stop() {
    std::lock_guard lock(ride_lock());
    State& s = state();
    if (step_defers_stop(s)) {
        s.stop_pending = true;
        return;
    }
    // With a hold requested, the first stop ends a running ride and leaves the hold pending; a
    // second stop finds the mode off and releases it.
    if (s.mode == Mode::off) release_hold(s);
    finish(s, "stopped");
}

void set_hold(bool hold) {
    std::lock_guard lock(ride_lock());
    State& s = state();
    s.hold_requested = hold;
    // Either setting forgets an earlier timeout, so the status no longer reports it.
    s.hold_timed_out = false;
    if (!hold) release_hold(s);
}

bool holding() {
    std::lock_guard lock(ride_lock());
    const State& s = state();
    return s.hold_active && !s.hold_timed_out;
}

std::string status_line() {
    std::lock_guard lock(ride_lock());
    const State& s = state();
    // The first match wins: a timeout hides the other flags, and "armed" means that a hold is
    // requested but no ride has ended into it yet.
    const char* hold = s.hold_timed_out  ? "timeout"
                       : s.hold_active   ? "active"
                       : s.hold_pending  ? "pending"
                       : s.hold_requested ? "armed"
                                          : "off";
    char line[1024];
    std::snprintf(
        line, sizeof line,
        "mode=%s reads=%zu next=%zu done=%llu course_gen=%llu error=%s start=%s hold=%s step=%s step_gen=%llu "
        "step_body=%08x step_writers=%llu step_restores=%llu step_tick_writes=%llu installed=%d draining=%d "
        "stop_pending=%d writer_events=%llu input_events=%llu request=%s",
        mode_name(s.mode), s.reads.size(), s.next, static_cast<unsigned long long>(s.done),
        static_cast<unsigned long long>(course_generation()), s.write_failed ? "write" : s.error.c_str(),
        s.start_run ? "run" : "course", hold, s.step_ride ? "1/30" : "legacy",
        static_cast<unsigned long long>(s.tracker.bound_gen), s.tracker.bound_body,
        static_cast<unsigned long long>(s.tracker.steps), static_cast<unsigned long long>(s.restores),
        static_cast<unsigned long long>(s.tick_writes), s.override_installed ? 1 : 0, s.deferred_write ? 1 : 0,
        s.stop_pending ? 1 : 0, static_cast<unsigned long long>(s.writer_events),
        static_cast<unsigned long long>(s.input_events), s.request.c_str());
    // The path is added outside the fixed buffer, so a long one is not cut off.
    return std::string(line) + " path=" + s.path;
}

std::string failure_reason() {
    std::lock_guard lock(ride_lock());
    const State& s = state();
    // A refused request takes precedence over the error of the ride itself; "none" means neither
    // is set.
    return s.request != "none" ? s.request : s.error;
}

std::uint64_t play_position() {
    return published_position().load();
}

void set_live(bool) {
    std::lock_guard lock(ride_lock());
}

// The arguments hold the pad's real answer on entry. Recording stores them unchanged, playback
// overwrites them, and in the other cases they pass through as they came.
void on_pad_read(std::uint8_t& answered, std::uint16_t& buttons, float& stick_x, float& stick_y) {
    std::unique_lock lock(ride_lock());
    State& s = state();
    step_on_read(s);
    wait_hold(s, lock);
    // Tested after the wait, because another thread may have armed or stopped a ride while the
    // lock was given up.
    if (s.mode == Mode::off) return;
    const std::uint64_t generation = course_generation();
    if (running(s) && generation != s.start_gen) {
        if (s.step_ride && s.mode == Mode::play && s.next < s.reads.size()) s.error = "step-early-lifetime-end";
        finish(s, "the next course start");
        if (s.step_ride) {
            drain_step_write(s);
            wait_hold(s, lock);
        }
        return;
    }
    // The read that notices the new course start is itself the first one recorded or played, as
    // control goes on below. Storing the new generation keeps the next call from taking the same
    // start for the end of the ride.
    if (s.mode == Mode::rec_armed && generation != s.start_gen) {
        s.mode = Mode::rec;
        s.start_gen = generation;
        std::printf("[zanth] ride: recording from course start %llu (%s boundary)\n",
                    static_cast<unsigned long long>(generation), "course");
        std::fflush(stdout);
    } else if (s.mode == Mode::play_armed && generation != s.start_gen) {
        s.mode = Mode::play;
        s.start_gen = generation;
        std::printf("[zanth] ride: playing %zu reads from course start %llu (%s boundary)\n", s.reads.size(),
                    static_cast<unsigned long long>(generation), "course");
        std::fflush(stdout);
    }
    if (!running(s)) return;
    step_trace_read(s);
    // Samples before the read is consumed, so each trace entry shows the state that its input met,
    // and the end test in sample_state sees the index not yet advanced.
    sample_state(s);
    if (s.mode == Mode::rec) {
        s.reads.push_back({buttons, stick_x, stick_y, answered});
        // A longer ride could never be played back: the reader refuses it.
        if (s.reads.size() >= max_reads) finish(s, "the read limit");
        return;
    }
    if (s.next < s.reads.size()) {
        // The published position counts consumed reads: the first call uses reads[0] and publishes
        // 1.
        const ReadRecord& read = s.reads[s.next++];
        published_position().store(s.next);
        answered = read.connected;
        buttons = read.buttons;
        stick_x = read.x;
        stick_y = read.y;
        return;
    }
    // A step ride that asks for more reads than it has is an error. It goes straight to off
    // without finish, so it is not counted as done and starts no hold.
    if (s.step_ride) {
        s.error = "step-missing-boundary-writer";
        s.request = "none";
        s.tracker.phase = 4;
        s.tracker.error_code = 3;
        s.mode = Mode::off;
        s.stop_pending = false;
        publish_installed(s);
        release_hold(s);
        std::printf("[zanth] ride: %s\n", s.error.c_str());
        std::fflush(stdout);
        return;
    }
    // Reached by the read after the last recorded one: with 3 reads the fourth call ends the ride
    // and leaves the pad's own answer in place.
    finish(s, "the end of the ride");
    wait_hold(s, lock);
}

void finish_at_quit() {
    std::lock_guard lock(ride_lock());
    State& s = state();
    // Dropped before finish runs, which would otherwise set up a new hold and keep a pad read
    // waiting during shutdown.
    s.hold_requested = false;
    release_hold(s);
    step_at_quit(s);
    finish(s, "quit");
    s.tracker.phase = 0;
    publish_installed(s);
}

void reset_rides() {
    // Writes a plain recording still in progress before the state is wiped. It takes ride_lock
    // itself, so it must return before the lock is taken below.
    finish_at_quit();
    std::lock_guard lock(ride_lock());
    State& s = state();
    s = State{};
    published_position().store(0);
    publish_installed(s);
}

void set_memory_source(MemorySource source) {
    memory_source.store(source);
}

// Needs no ride_lock, and returns null until a source is set.
std::uint8_t* guest_memory() {
    const MemorySource source = memory_source.load();
    return source != nullptr ? source() : nullptr;
}

void set_generation_source(GenerationSource source) {
    generation_source.store(source);
}

void set_clock(Clock clock) {
    clock_source.store(clock);
}

std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t hash = fnv_basis;
    for (const char c : bytes) {
        // The cast keeps bytes above 0x7F from being sign-extended into the upper bits of the
        // hash. Empty input returns the basis.
        hash ^= static_cast<unsigned char>(c);
        hash *= fnv_prime;
    }
    return hash;
}

} // namespace zanth::ride
