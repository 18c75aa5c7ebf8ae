/*
 * Keeps the step-mode side of a ride in the shared State, mostly as the tracker's phase. Arming
 * fills a StepArm without touching the current ride, and step_apply then puts it into force. A
 * finished recording isn't written at once: step_on_finish marks it, and drain_step_write, reached
 * from step_on_read, writes it later. step_installed mirrors the phase so that the begin hook can
 * leave without the ride lock; code that changes the phase or `step_ride` must publish it again.
 */
#include "input/ride_step.h"

#include "gamedata/activation.h"
#include "gfx/game_symbol_source.h"
#include "input/ride_state.h"
#include "runtime/guest_memory.h"
#include "runtime/ride_step_hooks.h"

#include <cstdio>

namespace zanth::ride {

namespace {

// The player record pointer, 0 when no edition runs or its address is unusable.
std::uint32_t present_body() {
    // The address must be a multiple of 4 and below 0x807FFFFD. The highest that passes is
    // 0x807FFFFC, whose four bytes end at 0x807FFFFF, so the read stays within 8 MB from
    // 0x80000000.
    const GameSymbols* table = gamehooks::symbols();
    const std::uint8_t* rdram = guest_memory();
    if (table == nullptr || rdram == nullptr || table->gQuorin % 4 != 0 || table->gQuorin < 0x8000'0000u ||
        table->gQuorin >= 0x807F'FFFDu)
        return 0;
    return vexil::guest::read_u32(rdram, table->gQuorin);
}

// Only the first reads of a step-mode ride are traced, besides the one that finds the end of a playback.
constexpr std::size_t traced_step_reads = 20;

// The checks both kinds of step-mode arming share.
bool arm_step(State& s, StepArm& arm, const RideHeader& header) {
    // A player record that is already there refuses the arming. Both checks come before `arm` is
    // filled, so a refusal leaves it unchanged.
    if (present_body() != 0) {
        s.request = "step-present-body-arm";
        return false;
    }
    // A step-mode ride needs the running edition's step word; none gives one.
    if (current_version() != nullptr) {
        s.request = "step-unsupported-version";
        return false;
    }
    arm.step = true;
    arm.arm_gen = course_generation();
    arm.header = header;
    return true;
}

} // namespace

std::atomic<bool>& step_installed() {
    static std::atomic<bool> installed{false};
    return installed;
}

void publish_installed(const State& s) {
    // Phases 1 to 3 count as installed; idle (0) and failed (4) don't, so a failed ride turns the
    // begin hook off.
    step_installed().store(s.step_ride && s.tracker.phase >= 1 && s.tracker.phase <= 3);
}

bool can_start(State& s) {
    // Phase 3 or a deferred write means the last ride still waits for its drain, and a new ride
    // would replace the path and reads that the write needs. A step-mode ride that is armed but
    // not bound isn't busy and may be replaced.
    const bool busy = s.tracker.phase == 3 || s.deferred_write ||
                      (s.step_ride && (s.tracker.phase == 2 || s.mode == Mode::rec || s.mode == Mode::play));
    if (busy) s.request = "step-stop-and-drain-first";
    return !busy;
}

bool step_arm_record(State& s, StepArm& arm) {
    RideHeader header;
    header.game = "zanth1";
    return arm_step(s, arm, header);
}

bool step_arm_play(State& s, const RideFile& file, StepArm& arm) {
    if (file.version != 3) {
        // Without step mode asked for, an older file is accepted with `arm` untouched, so
        // `arm.step` stays false and the ride is an ordinary one. A version-3 file takes the step
        // checks either way.
        if (!s.step_requested) return true;
        s.request = "step-with-legacy-file";
        return false;
    }
    return arm_step(s, arm, file.header);
}

// Also resets the tracker and counters for an ordinary ride, so nothing of an earlier step-mode
// ride stays behind. The header is replaced only for a step-mode ride.
void step_apply(State& s, const StepArm& arm) {
    s.step_ride = arm.step;
    s.tracker = StepTracker{};
    s.tracker.phase = arm.step ? 1 : 0;
    s.tracker.arm_gen = arm.arm_gen;
    if (arm.step) s.header = arm.header;
    s.stop_pending = false;
    s.input_events = s.writer_events = s.tick_writes = s.restores = 0;
    s.override_installed = false;
    publish_installed(s);
}

void step_on_read(State& s) {
    if (!s.step_ride) return;
    if (s.mode != Mode::off || s.deferred_write || (s.tracker.phase >= 1 && s.tracker.phase <= 3)) ++s.input_events;
    // Printed before the drain, which clears both conditions; after it the line would never
    // appear.
    if (s.trace && (s.deferred_write || s.tracker.phase == 3)) {
        std::printf("[zanth] ride: step boundary input_event=%llu writer_event=%llu saved=%zu next=%zu "
                    "stop_pending=%d\n",
                    static_cast<unsigned long long>(s.input_events),
                    static_cast<unsigned long long>(s.writer_events), s.reads.size(), s.next,
                    s.stop_pending ? 1 : 0);
        std::fflush(stdout);
    }
    drain_step_write(s);
}

void step_trace_read(const State& s) {
    if (!s.step_ride || !s.trace || (s.mode != Mode::rec && s.mode != Mode::play)) return;
    // Counts from 1. A playback of 50 reads traces ordinals 1 to 20, then 51, where `next` has
    // reached 50 and no read is left.
    const std::size_t ordinal = (s.mode == Mode::rec ? s.reads.size() : s.next) + 1;
    const bool at_end = s.mode == Mode::play && s.next >= s.reads.size();
    if (ordinal > traced_step_reads && !at_end) return;
    std::uint32_t body = present_body();
    if (body % 4 != 0 || body < 0x8000'0000u || body >= 0x807F'FFFDu) body = 0;
    std::printf(
        "[zanth] ride: step input_event=%llu writer_event=%llu ordinal=%zu mode=%d gen=%llu body=%08x "
        "eof=%d\n",
        static_cast<unsigned long long>(s.input_events), static_cast<unsigned long long>(s.writer_events),
        ordinal, static_cast<int>(s.mode), static_cast<unsigned long long>(course_generation()), body,
        at_end ? 1 : 0);
    std::fflush(stdout);
}

// `done` goes up whether or not the write worked; `write_failed` tells the two apart. With nothing
// waiting, the call only publishes the phase again.
void drain_step_write(State& s) {
    if (s.tracker.phase == 3) s.tracker.phase = 0;
    if (s.deferred_write) {
        s.write_failed = write_file(s.path, s.reads, true, s.header, s.start_run, s.deferred_reason);
        ++s.done;
        s.deferred_write = false;
    }
    publish_installed(s);
}

// The path, reads and header must stay in the State until the drain, as only the flag and the
// reason are stored here. A bound ride moves to phase 3 and waits for the drain; one that was only
// armed goes straight back to idle.
void step_on_finish(State& s, const std::string& reason, bool recording) {
    if (recording) {
        s.deferred_write = true;
        s.deferred_reason = reason;
    }
    if (s.tracker.phase == 2) s.tracker.phase = 3;
    else if (s.tracker.phase == 1) s.tracker.phase = 0;
    publish_installed(s);
}

// An armed ride defers its stop only once it is bound; before that it can end at once.
bool step_defers_stop(const State& s) {
    return s.step_ride && (s.mode == Mode::rec || s.mode == Mode::play ||
                           ((s.mode == Mode::rec_armed || s.mode == Mode::play_armed) && s.tracker.phase == 2));
}

// Clearing `deferred_write` drops the waiting recording, so a later drain writes nothing. A ride
// that is only armed is left alone here.
void step_at_quit(State& s) {
    if (!s.step_ride || (s.mode != Mode::rec && s.mode != Mode::play && !s.deferred_write)) return;
    s.error = "step-quit-before-drain";
    s.request = "none";
    s.deferred_write = false;
    std::printf("[zanth] ride: %s (active v3 recording is not written)\n", s.error.c_str());
    std::fflush(stdout);
    s.mode = Mode::off;
}

// Needs the ride lock held. The phase is set before publishing, so step_installed turns false and
// later begin hooks return early. A recording still waiting to be written is dropped.
void fail_step_locked(State& s, const std::string& word, std::uint32_t code) {
    s.tracker.error_code = code;
    s.tracker.phase = 4;
    s.error = word;
    s.request = "none";
    s.mode = Mode::off;
    s.deferred_write = false;
    s.stop_pending = false;
    publish_installed(s);
    release_hold(s);
    std::printf("[zanth] ride: %s\n", word.c_str());
    std::fflush(stdout);
}

// Takes the ride lock itself. Code that already holds it must call fail_step_locked, since
// std::mutex can't be locked twice by one thread.
void fail_step(const std::string& word, std::uint32_t code) {
    std::lock_guard lock(ride_lock());
    fail_step_locked(state(), word, code);
}

// A step scope never stays open past this hook here: every path through it closes the scope again,
// so the end hook and the controller reads never find one open.
std::int32_t zanth_ride_step_begin(std::uint8_t*, vexil_context*) {
    // Spares the lock at physics steps without a step-mode ride. The ride may end between this
    // test and the lock, so the phase is tested again below.
    if (!step_installed().load()) return 0;
    std::lock_guard lock(ride_lock());
    State& s = state();
    if (!s.step_ride || s.tracker.phase < 1 || s.tracker.phase > 3) return 0;
    // Whatever the memory base, no edition gives the step word's address.
    fail_step_locked(s, "step-invalid-profile", 7);
    return 0;
}

std::int32_t zanth_ride_step_end(std::uint8_t*, vexil_context*) {
    return 0;
}

void install_step_hooks() {
    ride_step_hooks::install(&zanth_ride_step_begin, &zanth_ride_step_end);
}

} // namespace zanth::ride
