/*
 * Connects the process-wide console functions to a single Console built on the running program's
 * clock, counters, memory and symbol tables. `start` detaches a thread that announces itself and
 * then feeds standard input to that console, while the remaining functions forward calls from the
 * rest of the program to the same object. The console is built during static initialisation, so
 * the memory source is fetched through an atomic pointer on each use and can be set afterwards.
 */
#include "diag/ctl.h"

#include "diag/ctl_console.h"
#include "diag/ctl_reader.h"
#include "diag/ctl_reply.h"
#include "gamedata/activation.h"
#include "host/frame_time.h"
#include "platform/thread_name.h"

#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

namespace zanth::ctl {

namespace {

std::atomic<std::uint8_t* (*)()> g_rdram_source{nullptr};

Environment program_environment() {
    Environment environment;
    environment.stats = &stats();
    environment.now_ns = &ftime::now_ns;
    environment.rdram = [] {
        // Loaded once, so that the null test and the call see the same pointer.
        std::uint8_t* (*source)() = g_rdram_source.load();
        return source != nullptr ? source() : nullptr;
    };
    environment.version = &current_version;
    environment.symbols = &game_symbols;
    environment.tv_type = &tv_type;
    environment.write_line = &write_reply_line;
    // A real fault on the reading thread: the crash handler writes its report and ends the process.
    environment.crash = [] { std::raise(SIGSEGV); };
    return environment;
}

// Created with the process, so that its start time is the process's, and never destroyed: the reader
// thread is detached and may still be reading when the process ends.
Console& g_console = *new Console(program_environment());

} // namespace

void set_rdram_source(std::uint8_t* (*source)()) {
    g_rdram_source.store(source);
}

void start() {
    try {
        // The thread must be detached or joined before the temporary is destroyed, or
        // std::terminate runs.
        std::thread(&console_thread).detach();
    } catch (const std::system_error& error) {
        // A failed start costs only the console: the script gets this line in place of "ok ready"
        // and the program goes on.
        reply_string(std::string("err ready cannot start the console's reader: ") + error.what());
    }
}

void console_thread() {
    platform::set_current_thread_name("Ctl Reader");
    g_console.reply("ok ready");
    read_commands(g_console, stdin);
}

// The console's audio marks have no lock, so this belongs on the thread that reads the commands.
void run_command(std::string_view line) {
    g_console.run_command(line);
}

// Queued words are answered only from here, so a script waits until the main loop calls it.
void run_main_thread_work() {
    g_console.run_main_thread_work();
}

bool quit_requested() {
    return g_console.quit_requested();
}

void on_input_poll(std::uint16_t& buttons, float& stick_x, float& stick_y) {
    g_console.on_input_poll(buttons, stick_x, stick_y);
}

std::string take_shot_request(bool new_frame) {
    return g_console.take_shot_request(new_frame);
}

void reply_shot(const std::string& path, std::uint64_t frame, int width, int height, double mean) {
    g_console.reply_shot(path, frame, width, height, mean);
}

void complete_wait(std::uint64_t frame) {
    g_console.complete_wait(frame);
}

bool dl_stats_active() {
    return g_console.dl_stats_active();
}

void add_dl_stats(std::uint64_t task, std::uint64_t tris, std::uint64_t texrects, std::uint64_t mtx) {
    g_console.add_dl_stats(task, tris, texrects, mtx);
}

bool lookup_symbol(std::string_view name, std::uint32_t& address) {
    return g_console.lookup_symbol(name, address);
}

double seconds_since_start() {
    return g_console.seconds_since_start();
}

// A reference, so that the caller can count down the console's own atomic without the lock.
std::atomic<int>& edges_countdown() {
    return g_console.edges_countdown();
}

std::string edges_folder() {
    return g_console.edges_folder();
}

} // namespace zanth::ctl
