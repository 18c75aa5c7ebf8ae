// The program's control console ("--control"): a script drives the running game through standard input
// and reads the answers on standard output, each line "[ctl] " followed by "ok ..." or "err ...". These
// calls reach the one console of the process; nothing of it runs unless the console was started.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace zanth::ctl {

// Where the console finds the game's memory (guest 0x80000000, null before the game boots). The
// program sets it before `start`.
void set_rdram_source(std::uint8_t* (*source)());

// Starts the reader thread on standard input, which answers "ok ready" before it reads the first
// line. Called once, before the runtime starts.
void start();
// The reader thread's body.
void console_thread();

// The dispatcher, for one command line.
void run_command(std::string_view line);
// The main loop's share: the queued words that must run on the main thread.
void run_main_thread_work();
// Set by "quit" and by the end of the input.
bool quit_requested();

// The hook on every read of the first controller port.
void on_input_poll(std::uint16_t& buttons, float& stick_x, float& stick_y);

// The screen update's share: a due shot's path (empty when none), the shot's answer and the count of a
// new frame.
std::string take_shot_request(bool new_frame);
void reply_shot(const std::string& path, std::uint64_t frame, int width, int height, double mean);
void complete_wait(std::uint64_t frame);

// The display-list tracer's share.
bool dl_stats_active();
void add_dl_stats(std::uint64_t task, std::uint64_t tris, std::uint64_t texrects, std::uint64_t mtx);

// "@Name" of the game-symbol table.
bool lookup_symbol(std::string_view name, std::uint32_t& address);
// Seconds since the process started.
double seconds_since_start();

// The "edges" measurement's frames to go and its folder.
std::atomic<int>& edges_countdown();
std::string edges_folder();

} // namespace zanth::ctl
