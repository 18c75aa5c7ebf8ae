// Rides: the game's port-0 controller reads recorded into a ride file from one course start to the
// next, and played back read for read from a course start; with a capture hold at a ride's end, a
// physics-state count and an optional trace for comparing runs. Step mode is ride_step.cpp's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zanth::ride {

enum class Mode { off = 0, rec_armed = 1, rec = 2, play_armed = 3, play = 4 };

// Step mode: only "1/30" is accepted; anything else leaves "step-unsupported-value".
bool set_step(std::string_view text);
// Whether "--ride-step 1/30" asked for step mode.
bool step_requested();

// Arm a recording (in step mode when step mode was asked for) or playback; false with the reason in
// `failure_reason` when refused, leaving the current ride as it was.
bool start_record(std::string_view path);
bool start_record_stepped(std::string_view path, std::string_view step);
bool start_play(std::string_view path);
// Ends the ride ("stopped"), or defers the end of a running step-mode ride.
void stop();
// Requests (true) or releases the capture hold at a ride's end.
void set_hold(bool hold);
// The game thread waits in a hold that has not timed out.
bool holding();

// "mode=... reads=... request=... path=...".
std::string status_line();
// The last request's failure word, or the ride's error word when the request did not fail.
std::string failure_reason();
// The index of the next read to play, without the lock.
std::uint64_t play_position();
// Told whether the game library is a live build; changes nothing.
void set_live(bool live);

// Every port-0 read: records it, or replaces it with the ride's read.
void on_pad_read(std::uint8_t& answered, std::uint16_t& buttons, float& stick_x, float& stick_y);
// Ends everything at quit.
void finish_at_quit();
// Ends everything as at quit, then back to the start-up state: no step mode asked for, no hold or
// failure word, no counts.
void reset_rides();

// Where the ride reads the game's memory (its physics samples and trace) and checks the step hooks'
// memory base; the program connects the running game's.
using MemorySource = std::uint8_t* (*)();
void set_memory_source(MemorySource source);

// Stand-ins for tests: the course generation (null: the course-start count) and the steady clock in
// nanoseconds (null: the real one), by which the capture hold times out.
using GenerationSource = std::uint64_t (*)();
using Clock = std::uint64_t (*)();
void set_generation_source(GenerationSource source);
void set_clock(Clock clock);

// 64-bit FNV-1a of `bytes`, the trace's hash.
std::uint64_t fnv1a64(std::string_view bytes);

} // namespace zanth::ride
