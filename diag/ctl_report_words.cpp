// Words that report: the active edition, game symbols, the run's counters, the audio level, the
// function tables and the input state.
#include "diag/ctl_audio_figures.h"
#include "diag/ctl_console.h"
#include "diag/ctl_reply.h"
#include "gfx/border_fill.h"
#include "gfx/edge_fix.h"
#include "input/pad_state.h"
#include "runtime/audio_output.h"
#include "runtime/function_table_report.h"

#include <string>

namespace zanth::ctl {

namespace {

// Builds one-line replies from counters and state owned by other components, loading each atomic
// counter on its own, so a line is not a snapshot of one instant. Most words only read. "audio"
// also moves its marks forward and clears three peak values, so each reply covers the time since
// the previous one.
unsigned long long value(const Stats::Counter& counter) {
    return static_cast<unsigned long long>(counter.load());
}

} // namespace

void Console::word_version(std::string_view, Arguments&) {
    const VersionInfo* version = environment_.version();
    // Without an active version there is nothing to describe, so this returns before the fields
    // are used.
    if (version == nullptr) return reply("err version none active");
    reply("ok version id=" + std::string(version->short_id) + " class=" + std::string(version->code_class) +
          " game_id=" + std::string(version->game_id) + " tv=" + std::to_string(environment_.tv_type()));
}

void Console::word_sym(std::string_view, Arguments& args) {
    const std::string name(args.next());
    std::uint32_t address = 0;
    // An unknown name and a missing version can't be told apart here, so they share one reply.
    if (!lookup_symbol(name, address)) return reply("err sym unknown name or no version active: " + name);
    reply(format("ok sym %s=0x%08X", name.c_str(), address));
}

void Console::word_stats(std::string_view, Arguments&) {
    const Stats& stats = *environment_.stats;
    reply(format(
        "ok stats t=%.2f frames=%llu polls=%llu gfx=%llu audio_tasks=%llu skipped_presents=%llu erz=%llu "
        "raw_dma=%llu ring_clear=%llu edge_fix=%llu %s",
        seconds_since_start(), value(stats.game_frames), value(stats.input_reads), value(stats.gfx_tasks),
        value(stats.audio_tasks), value(stats.skipped_presents), value(stats.erz), value(stats.raw_dma),
        static_cast<unsigned long long>(dledit::ring_clear_count.load()),
        static_cast<unsigned long long>(dledit::edge_fix_count.load()), dledit::crop_stats().c_str()));
}

void Console::word_audio(std::string_view, Arguments&) {
    Stats& stats = *environment_.stats;
    // The running totals are read once, and the same values serve for the differences and for the
    // next marks. What is added in between falls into the next interval and is not lost.
    const AudioMarks now{stats.audio_sum_squares.load(), stats.audio_samples.load(),
                         stats.nonsilent_buffers.load(), stats.underruns.load(), stats.starved_frames.load()};
    const AudioMarks& was = audio_marks_;
    // Samples since the last reply: marks at 48000 and a total of 96000 give 48000, the count the
    // level is worked out over.
    const std::uint64_t samples = now.samples - was.samples;
    // The peak and the two edge values are maxima or latest figures, not totals, so they can't be
    // subtracted; exchange(0) reads and restarts them in one step.
    reply(format("ok audio samples=%llu rms_dbfs=%.1f peak=%llu nonsilent_buffers=%llu underruns=%llu "
                 "starved_frames=%llu edge_step=%llu edge_raw=%llu device=%d",
                 static_cast<unsigned long long>(samples),
                 rms_dbfs(now.sum_squares - was.sum_squares, samples),
                 static_cast<unsigned long long>(stats.ctl_audio_peak.exchange(0)),
                 static_cast<unsigned long long>(now.nonsilent_buffers - was.nonsilent_buffers),
                 static_cast<unsigned long long>(now.underruns - was.underruns),
                 static_cast<unsigned long long>(now.starved_frames - was.starved_frames),
                 static_cast<unsigned long long>(stats.edge_step.exchange(0)),
                 static_cast<unsigned long long>(stats.edge_raw.exchange(0)), audio::device_open() ? 1 : 0));
    // Must come after the reply is built: "was" is a reference to audio_marks_, and an earlier
    // store would turn the differences into 0.
    audio_marks_ = now;
}

void Console::word_overlays(std::string_view, Arguments&) {
    reply("ok overlays " + report_function_tables());
}

void Console::word_inputstate(std::string_view, Arguments&) {
    reply("ok inputstate " + input::stats_line());
}

} // namespace zanth::ctl
