/*
 * Formats the run's counters as text and prints it. The status line shows running totals, while
 * PerfLines turns the same kind of totals into rates and averages by subtracting the values it
 * kept from its previous call. Counters are read through load, which leaves them alone, or the
 * free function take, which also zeroes them for values that belong to one interval. The print
 * functions flush stdout so that a line appears at once.
 */
#include "app/status_lines.h"

#include "app/run_state.h"
#include "gfx/hfr_task.h"

#include <cstdarg>
#include <cstdio>

namespace zanth {

namespace {

using ull = unsigned long long;

// The arguments must match the pattern as in printf, which is why counters travel as ull, the type
// %llu expects. Text beyond 1023 characters is cut off, its line break included.
std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// Relaxed order keeps each read whole but sets no order between counters, so one line can mix
// values from slightly different moments.
ull load(const Stats::Counter& counter) {
    return counter.load(std::memory_order_relaxed);
}

// Reading and zeroing are one atomic step, so an update from another thread lands either in this
// interval or in the next, never in neither.
ull take(Stats::Counter& counter) {
    return counter.exchange(0, std::memory_order_relaxed);
}

// Needs dt above zero and a counter that has not gone down, since the unsigned difference would
// wrap. From 1740 to 1800 in 2 s gives 30.
double per_second(std::uint64_t now, std::uint64_t before, double dt) {
    return static_cast<double>(now - before) / dt;
}

// Microseconds per event in milliseconds; 0 when there was no event.
double average_ms(std::uint64_t us, std::uint64_t events) {
    return events == 0 ? 0.0 : static_cast<double>(us) / 1000.0 / static_cast<double>(events);
}

} // namespace

std::string status_line(const char* name, double t, const Stats& stats, int entry) {
    // The KiB figure is a whole-number division, so 1535 bytes print as 1.
    return format("[zanth] %s t=%.1fs presented=%llu gfx_tasks=%llu audio_tasks=%llu dummy=%llu pio=%llu "
                  "erz=%llu(err %llu) raw_dma=%llu (%llu KiB) input=%llu/%llu entry=%d\n",
                  name, t, load(stats.vi), load(stats.gfx_tasks), load(stats.audio_tasks),
                  load(stats.dummy), load(stats.pio), load(stats.erz), load(stats.erz_errors),
                  load(stats.raw_dma), load(stats.raw_dma_bytes) / 1024, load(stats.input_active),
                  load(stats.input_reads), entry);
}

void print_status(const char* name, double t) {
    std::fputs(status_line(name, t, stats(), entry_state.load()).c_str(), stdout);
    std::fflush(stdout);
}

std::uint64_t counter_value(const Stats::Counter& counter) {
    return counter.load();
}

std::string PerfLines::take(double t, Stats& stats) {
    const double dt = t - time_;
    // Leaves before anything is cleared or stored, so the interval stays open and its peaks go to
    // the next call that prints.
    if (dt <= 0) return {};
    const ull audio_frames = load(stats.audio_frames);
    const ull nonsilent = load(stats.nonsilent_buffers);
    // The zanth:: prefix is needed because plain take would name this member function.
    std::string text =
        format("[zanth] audio t=%.1fs frames/s=%.0f nonsilent_buffers=%llu peak=%llu "
               "queued=%llu fifo_full=%llu ucode_errors=%llu underruns=%llu "
               "starved_frames=%llu\n",
               t, per_second(audio_frames, audio_frames_, dt), nonsilent - nonsilent_buffers_,
               zanth::take(stats.audio_peak), load(stats.audio_queued), zanth::take(stats.fifo_full),
               load(stats.ucode_errors), load(stats.underruns), load(stats.starved_frames));

    // Each total is read once into a local that serves both the rate and the new baseline. Reading
    // it again below would lose the events counted in between.
    const ull skipped = load(stats.skipped_presents);
    const ull presented_total = load(stats.presented_total);
    const ull window_presents = load(stats.window_presents);
    const ull game_frames = load(stats.game_frames);
    const ull gfx_tasks = load(stats.gfx_tasks);
    const ull audio_tasks = load(stats.audio_tasks);
    const ull vi = load(stats.vi);
    const ull send_dl_us = load(stats.send_dl_us);
    const ull update_screen_us = load(stats.update_screen_us);
    // The averages divide time by events of this interval: 50000 us over 20 tasks print as 2.50
    // ms.
    text += format("[zanth] perf t=%.1fs skipped_presents=%llu fps=%.1f presented/s=%.1f window/s=%.1f "
                   "presented_total=%llu present_dumps=%llu gfx/s=%.1f audio/s=%.1f vi/s=%.1f send_dl avg "
                   "%.2f ms max %.2f | update_screen avg %.2f ms max %.2f\n",
                   t, skipped - skipped_presents_, per_second(game_frames, game_frames_, dt),
                   per_second(presented_total, presented_total_, dt),
                   per_second(window_presents, window_presents_, dt), presented_total,
                   load(stats.present_dumps), per_second(gfx_tasks, gfx_tasks_, dt),
                   per_second(audio_tasks, audio_tasks_, dt), per_second(vi, vi_, dt),
                   average_ms(send_dl_us - send_dl_us_, gfx_tasks - gfx_tasks_),
                   static_cast<double>(zanth::take(stats.send_dl_max_us)) / 1000.0,
                   average_ms(update_screen_us - update_screen_us_, vi - vi_),
                   static_cast<double>(zanth::take(stats.update_screen_max_us)) / 1000.0);

    // The baselines move only after both lines are built, since the differences above need the old
    // ones. They start at zero, so the first call measures from time 0.
    time_ = t;
    skipped_presents_ = skipped;
    presented_total_ = presented_total;
    window_presents_ = window_presents;
    game_frames_ = game_frames;
    gfx_tasks_ = gfx_tasks;
    audio_tasks_ = audio_tasks;
    vi_ = vi;
    send_dl_us_ = send_dl_us;
    update_screen_us_ = update_screen_us;
    audio_frames_ = audio_frames;
    nonsilent_buffers_ = nonsilent;
    return text;
}

void print_perf_lines(double t) {
    // One instance serves the whole process, so every call, whoever makes it, ends the current
    // interval for all. Its fields are plain values, so calls must not overlap.
    static PerfLines lines;
    std::string text = lines.take(t, stats());
    if (text.empty()) return;
    const std::string render = hfr::render_stats_line();
    if (!render.empty()) text += render + "\n";
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

} // namespace zanth
