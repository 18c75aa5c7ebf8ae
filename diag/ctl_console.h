// The control console: one instance holds everything the console keeps. A script writes one command
// per line; the reader thread hands each line to `run_command`, which answers at once, queues the line
// for the main thread, or arms a request that another thread answers later (a press, a watch, a shot,
// a wait, display-list statistics). One lock, the console lock, guards the queues and requests; the
// flags other threads poll without a lock are atomics.
#pragma once

#include "diag/ctl_arguments.h"
#include "diag/ctl_environment.h"
#include "diag/ctl_requests.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::ctl {

class Console {
public:
    explicit Console(Environment environment);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The dispatcher: one line, as the reader thread read it. An empty or blank line gets no reply.
    void run_command(std::string_view line);
    // Runs the lines queued for the main thread, in arrival order; called by the main loop.
    void run_main_thread_work();

    // Every read of the first port, with the pad word and stick the game is about to receive: the crash
    // request, the watch and the scripted presses act here.
    void on_input_poll(std::uint16_t& buttons, float& stick_x, float& stick_y);

    // Screen updates (once a frame was counted): the pending shot path when one is due, else empty.
    std::string take_shot_request(bool new_frame);
    void reply_shot(const std::string& path, std::uint64_t frame, int width, int height, double mean);
    // A new frame with this 0-based index was counted.
    void complete_wait(std::uint64_t frame);

    // The display-list tracer's figures of each graphics task while a "dl" collection runs.
    bool dl_stats_active();
    void add_dl_stats(std::uint64_t task, std::uint64_t tris, std::uint64_t texrects, std::uint64_t mtx);

    // A name of the active code class's game-symbol table; false without an active edition.
    bool lookup_symbol(std::string_view name, std::uint32_t& address) const;
    double seconds_since_start() const;

    // Set by "quit" and by the end of the input; the main loop ends the process on it.
    bool quit_requested() const { return quit_.load(); }
    void request_quit() { quit_.store(true); }

    void reply(std::string_view text) const;

    // Every word the dispatcher takes: its own, the main thread's and the other subsystems', in no
    // particular order.
    static std::vector<std::string_view> word_names();

    // The "edges" measurement's frames to go (the capture callback counts it down) and its folder.
    std::atomic<int>& edges_countdown() { return edges_countdown_; }
    std::string edges_folder() const;

private:
    using Handler = void (Console::*)(std::string_view word, Arguments& args);
    struct Word {
        std::string_view name;
        Handler handler;
    };
    static const Word words_[];

    bool offer_to_fallbacks(const std::string& word, std::string_view rest);
    std::uint8_t* rdram() const { return environment_.rdram(); }
    SymbolLookup symbol_lookup() const;
    void bad_number(std::string_view word, std::string_view text) const;
    void press_poll(std::uint16_t& buttons, float& stick_x, float& stick_y);
    void watch_poll();

    // Words answered on the reader thread, by concern.
    void word_ping(std::string_view word, Arguments& args);
    void word_quit(std::string_view word, Arguments& args);
    void word_crash(std::string_view word, Arguments& args);
    void word_cpu(std::string_view word, Arguments& args);
    void word_version(std::string_view word, Arguments& args);
    void word_sym(std::string_view word, Arguments& args);
    void word_peek_poke(std::string_view word, Arguments& args);
    void word_watch(std::string_view word, Arguments& args);
    void word_ramsave(std::string_view word, Arguments& args);
    void word_press(std::string_view word, Arguments& args);
    void word_wait(std::string_view word, Arguments& args);
    void word_shot(std::string_view word, Arguments& args);
    void word_dl(std::string_view word, Arguments& args);
    void word_dump(std::string_view word, Arguments& args);
    void word_edges(std::string_view word, Arguments& args);
    void word_stats(std::string_view word, Arguments& args);
    void word_audio(std::string_view word, Arguments& args);
    void word_audio_request(std::string_view word, Arguments& args);
    void word_border(std::string_view word, Arguments& args);
    void word_fog(std::string_view word, Arguments& args);
    void word_cull(std::string_view word, Arguments& args);
    void word_cheat(std::string_view word, Arguments& args);
    void word_inputstate(std::string_view word, Arguments& args);
    void word_overlays(std::string_view word, Arguments& args);
    void word_ride(std::string_view word, Arguments& args);

    const Environment environment_;
    const std::uint64_t start_ns_;

    mutable std::mutex lock_; // the console lock: everything below up to the atomics
    std::deque<std::string> main_queue_;
    std::deque<PressRequest> presses_;
    int press_progress_ = 0; // reads spent on the front press; 0 = not begun
    WatchRequest watch_;
    ShotRequest shot_;
    std::int64_t wait_target_ = -1;
    DlCollection dl_;
    std::string edges_folder_;

    std::atomic<bool> quit_{false};
    std::atomic<bool> crash_requested_{false};
    std::atomic<int> edges_countdown_{0};

    AudioMarks audio_marks_; // only the dispatcher's thread touches it
};

} // namespace zanth::ctl
