/*
 * Measures frame pacing between the console's "ftime start" and "ftime stop". Starting takes a
 * baseline of the running totals and launches a sampler thread, which polls counters and notes the
 * time whenever one has moved. Stopping ends the recording, joins the thread, takes the totals
 * again and replies with the differences, writing the stamps and spans to a CSV file if a path was
 * given. The stamps are shared under sample_lock_, and the recording flag is what tells the
 * sampler to leave its loop.
 */
#include "diag/frame_time.h"

#include "diag/ctl_reply.h"
#include "diag/frame_time_report.h"
#include "host/frame_time.h"
#include "platform/utf8.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zanth::ftime {

namespace {

// Takes the whole remainder so a path may contain spaces; a blank remainder gives an empty string,
// which stop() treats as no CSV wanted.
std::string rest_of_line(std::istream& args) {
    std::string rest;
    std::getline(args, rest);
    const std::size_t first = rest.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::size_t last = rest.find_last_not_of(" \t\r\n");
    return rest.substr(first, last - first + 1);
}

void stamp_if_moved(std::vector<double>& list, std::uint64_t now, std::uint64_t before, double now_s) {
    // One stamp per sample, however far the counter moved: three events between two polls leave a
    // single entry, so the polling pause limits the resolution.
    if (now != before) list.push_back(now_s);
}

// Writes the CSV under a temporary name and renames it into place; false when it cannot.
bool write_csv(const std::string& path, const Stamps& stamps, const std::vector<Span>& spans) {
    std::filesystem::path target;
    try {
        target = platform::path_from_utf8(path);
    } catch (const std::system_error&) {
        // A path that cannot be converted counts as a failed write instead of ending the command
        // with an exception.
        return false;
    }
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) return false;
    std::fputs("kind,seconds\n", file);
    const std::pair<const char*, const std::vector<double>*> lists[] = {{"presented", &stamps.presented},
                                                                       {"composited", &stamps.composited},
                                                                       {"game", &stamps.game},
                                                                       {"erz", &stamps.erz},
                                                                       {"dma", &stamps.dma}};
    for (const auto& [kind, list] : lists)
        for (double stamp : *list) std::fprintf(file, "%s,%.6f\n", kind, stamp);
    for (const Span& span : spans) std::fprintf(file, "span,%s,%.6f,%.3f\n", span.name, span.start_s, span.duration_ms);
    // Read before the close, after which the stream may no longer be used. The close is checked
    // too, because buffered data may fail to reach the disk only then.
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    return !error;
}

double average(std::uint64_t total, std::uint64_t count) {
    // Nanoseconds in, microseconds out: 3,000,000 over 2 gives 1500. No events gives 0 and avoids
    // a division by zero.
    return count == 0 ? 0.0 : static_cast<double>(total) / 1e3 / static_cast<double>(count);
}

} // namespace

FrameTime::FrameTime(Sources sources) : sources_(std::move(sources)) {}

FrameTime::~FrameTime() {
    if (!sampler_.joinable()) return;
    // The recording must end before the join, or the sampler would keep looping and the join would
    // not return. Destroying a thread object that is still joinable would terminate the program.
    end_recording();
    sampler_.join();
}

bool FrameTime::handle_command(const std::string& word, std::istream& args) {
    if (word != "ftime") return false;
    std::string sub;
    args >> sub;
    if (sub == "start") {
        start();
    } else if (sub == "stop") {
        stop(rest_of_line(args));
    } else if (sub == "shaders") {
        shaders();
    } else {
        sources_.reply("err ftime start|stop|shaders");
    }
    // True even for a bad subcommand, since the word was recognised and a reply has been sent.
    return true;
}

double FrameTime::since_start(std::uint64_t now_ns) const {
    // Each time is converted before subtracting, so a time before the start comes out negative
    // instead of wrapping round.
    return (static_cast<double>(now_ns) - static_cast<double>(t0_ns_)) / 1e9;
}

void FrameTime::start() {
    // Taking the figures starts maxima over, which a running recording still needs.
    if (recording()) {
        sources_.reply("err ftime already running");
        return;
    }
    {
        std::lock_guard lock(sample_lock_);
        stamps_ = Stamps{};
    }
    start_figures_ = sources_.take_figures();
    sources_.reset_maxima();
    // Set before the thread starts, because the sampler reads it without a lock.
    t0_ns_ = sources_.now_ns();
    if (!start_recording(t0_ns_)) {
        sources_.reply("err ftime already running");
        return;
    }
    try {
        sampler_ = std::thread([this] { sampler_thread(); });
    } catch (const std::system_error& error) {
        // Undoes the start: with the recording left on and no sampler, later starts would be
        // refused. Spans gathered meanwhile are discarded.
        end_recording();
        take_spans();
        sources_.reply(std::string("err ftime start: no sampler thread (") + error.what() + ")");
        return;
    }
    sources_.reply("ok ftime started");
}

void FrameTime::sampler_thread() {
    SampleCounters previous = sources_.counters(true);
    // Decided once for the whole recording: if the renderer was not there at the start, no
    // composited or presented stamps are taken.
    const bool renderer = previous.renderer;
    WorkloadCounters workloads_before;
    if (sources_.workloads) workloads_before = sources_.workloads();
    while (recording()) {
        sources_.pause();
        const double now_s = since_start(sources_.now_ns());
        const SampleCounters now = sources_.counters(renderer);
        // Taken after the pause, so the lock is not held while sleeping; it lasts to the end of
        // the pass.
        std::lock_guard lock(sample_lock_);
        if (renderer) {
            stamp_if_moved(stamps_.composited, now.composited, previous.composited, now_s);
            stamp_if_moved(stamps_.presented, now.presented, previous.presented, now_s);
        }
        stamp_if_moved(stamps_.game, now.gfx_tasks, previous.gfx_tasks, now_s);
        stamp_if_moved(stamps_.erz, now.erz, previous.erz, now_s);
        stamp_if_moved(stamps_.dma, now.dma, previous.dma, now_s);
        previous = now;
        if (!sources_.workloads) continue;
        const WorkloadCounters workloads = sources_.workloads();
        // With nothing new rendered the baseline stays as it is, so a drop seen now is credited to
        // the next workloads that finish.
        if (workloads.rendered <= workloads_before.rendered) continue;
        // The new workloads stand back to back, ending now, each with the average render time.
        const std::uint64_t count = workloads.rendered - workloads_before.rendered;
        // The label covers the whole batch: one drop since the last baseline marks all of its
        // spans.
        const char* name = workloads.dropped == workloads_before.dropped ? "workload" : "workload_dropped";
        const double each_ms =
            static_cast<double>(workloads.render_us - workloads_before.render_us) / 1e3 / static_cast<double>(count);
        // Two workloads of 4 ms each seen at 1.000 s are placed at 0.992 and 0.996 s.
        for (std::uint64_t k = 0; k < count; ++k)
            append_span({name, now_s - static_cast<double>(count - k) * each_ms / 1000.0, each_ms});
        workloads_before = workloads;
    }
}

void FrameTime::stop(const std::string& path) {
    // Ending the recording doubles as the check that one was running.
    if (!end_recording()) {
        sources_.reply("err ftime not running");
        return;
    }
    // Joined before the figures, stamps and spans are collected, so the sampler adds nothing
    // afterwards. It also leaves sampler_ free for the next start, as assigning to a joinable
    // thread would terminate the program.
    if (sampler_.joinable()) sampler_.join();
    const double seconds = since_start(sources_.now_ns());
    const RunFigures end = sources_.take_figures();
    Stamps stamps;
    {
        std::lock_guard lock(sample_lock_);
        stamps = stamps_;
    }
    const std::vector<Span> spans = take_spans();
    if (!path.empty()) write_csv(path, stamps, spans);
    sources_.reply(report(seconds, stamps, end));
}

// Totals are reported as end minus start. Maxima cannot be subtracted, so they are taken from the
// end figures alone, which works because start() restarted them.
std::string FrameTime::report(double seconds, const Stamps& stamps, const RunFigures& end) const {
    const RunFigures& start = start_figures_;
    std::string text = ctl::format("ok ftime seconds=%.2f", seconds);
    text += percentile_line(stamps.presented, "presented", seconds, 20.0);
    text += percentile_line(stamps.composited, "composited", seconds, 20.0);
    text += percentile_line(stamps.game, "game", seconds, 40.0);
    text += histogram(stamps.presented, "presented");
    text += histogram(stamps.game, "game");

    const std::uint64_t tasks = end.ids[0] - start.ids[0];
    text += ctl::format(" ids_tasks=%llu ids_walk_us_avg=%.1f ids_walk_us_max=%.1f ids_cpu_us_avg=%.1f "
                        "ids_cpu_us_max=%.1f ids_hook_us_avg=%.1f ids_budget_clock=%s",
                        static_cast<unsigned long long>(tasks), average(end.ids[1] - start.ids[1], tasks),
                        static_cast<double>(end.ids[2]) / 1e3, average(end.ids[4] - start.ids[4], tasks),
                        static_cast<double>(end.ids[5]) / 1e3, average(end.ids[3] - start.ids[3], tasks),
                        sources_.ids_clock_name());
    text += ctl::format(" erz_n=%llu erz_ms=%.1f erz_ms_max=%.2f dma_ms=%.1f mem_kb=%llu",
                        static_cast<unsigned long long>(end.erz_count - start.erz_count),
                        static_cast<double>(end.erz_ns - start.erz_ns) / 1e6,
                        static_cast<double>(end.erz_max_ns) / 1e6, static_cast<double>(end.dma_ns - start.dma_ns) / 1e6,
                        static_cast<unsigned long long>((end.mem_bytes - start.mem_bytes) >> 10));
    // The number of graphics tasks in the recording is the divisor for both averages below.
    const std::uint64_t gfx_tasks = end.gfx_tasks - start.gfx_tasks;
    text += ctl::format(" dd_hook_us_per_task=%.2f dd_hook_us_max=%.1f dd_hook_calls=%llu dd_task_us_avg=%.2f "
                        "dd_task_us_max=%.1f",
                        average(end.dd_hook_ns - start.dd_hook_ns, gfx_tasks),
                        static_cast<double>(end.dd_hook_max_ns) / 1e3,
                        static_cast<unsigned long long>(end.dd_hook_calls - start.dd_hook_calls),
                        average(end.dd_task_ns - start.dd_task_ns, gfx_tasks),
                        static_cast<double>(end.dd_task_max_ns) / 1e3);
    return text;
}

void FrameTime::shaders() {
    // Needs no recording; an empty result means there is no renderer to ask.
    const std::optional<ShaderFigures> figures = sources_.shaders();
    if (!figures) {
        sources_.reply("err ftime shaders: renderer not up");
        return;
    }
    sources_.reply(ctl::format("ok ftime shaders submitted=%zu compiled=%u queued=%zu threads=%u", figures->submitted,
                               static_cast<unsigned>(figures->compiled), figures->queued, figures->threads));
}

bool handle_command(const std::string& word, std::istream& args) {
    // Never destroyed: a recording that is never stopped samples until the process ends.
    static FrameTime& measurement = *new FrameTime(program_sources());
    return measurement.handle_command(word, args);
}

} // namespace zanth::ftime
