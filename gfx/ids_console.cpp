/*
 * Carries out the console words that tune, time and inspect the matching of transforms between
 * tasks. handle_command picks the handler, which reads its arguments from the stream and sends a
 * single reply. The ids word changes live settings or runs the log, timing report and self-test,
 * while idsstat, idsdump and idscalls work on captures taken by scan_ring. The captures share one
 * wait object, and the match log's lock covers both its text and its path.
 */
#include "gfx/ids_console.h"

#include "firstrun/format_text.h"
#include "gfx/console_reply.h"
#include "gfx/console_words.h"
#include "gfx/ids_counters.h"
#include "gfx/ids_match.h"
#include "gfx/ids_match_log.h"
#include "gfx/ids_settings.h"
#include "gfx/ids_synthetic.h"
#include "gfx/ids_tagging.h"
#include "host/frame_time.h"
#include "lumara/frame/interpolation_stats.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace zanth::ids {

namespace {

using ull = unsigned long long;
using gfx::next_integer;
using gfx::next_real;
using gfx::next_word;

using firstrun::format_text;

std::string& log_path() {
    static std::string path; // under the match log's lock
    return path;
}

// Stops logging, writes the gathered text and empties it under one hold of the lock, so text added
// under that lock cannot fall between the write and the clear.
std::string write_log() {
    MatchLog& log = match_log();
    const std::lock_guard hold(log.lock);
    ids_match_log.store(false);
    std::ofstream out(log_path(), std::ios::binary | std::ios::trunc);
    out << "# task id tier rule(2 one-to-one, 3 in order, 4 nearest) parent dist rot_deg scale prev_speed "
           "prev_rot_deg tris vtx pos\n"
        << log.text;
    // Built before the clear, since it reports the size of the text just written.
    const std::string reply = "ok ids log written=" + std::to_string(log.text.size()) + " " + log_path();
    log.text.clear();
    return reply;
}

// Drops text from an earlier log that was not written out. An empty path leaves logging off;
// otherwise the flag is raised last, once the text and path are ready.
void start_log(const std::string& path) {
    MatchLog& log = match_log();
    const std::lock_guard hold(log.lock);
    log.text.clear();
    log_path() = path;
    ids_match_log.store(!path.empty());
}

std::string slow_report() {
    // Works on one returned history, so the histograms and the slowest tasks come from the same
    // call.
    const SlowHistory history = slow_history();
    std::string text = "ok ids slow hist_ms(<.25 <.5 <1 <2 <4 <8 <16 more) wall=";
    for (std::size_t k = 0; k < 8; ++k) text += (k == 0 ? "" : "/") + std::to_string(history.wall[k]);
    text += " cpu=";
    for (std::size_t k = 0; k < 8; ++k) text += (k == 0 ? "" : "/") + std::to_string(history.cpu[k]);
    // Timings are held in nanoseconds and shown in microseconds: 250000 prints as 250us.
    const auto us = [](std::uint64_t ns) { return static_cast<double>(ns) / 1000.0; };
    for (const TaskTiming& t : history.slowest) {
        text += format_text(" | task=%llu wall=%.0fus cpu=%.0fus scan=%.0f/%.0fus xf=%u cmds=%u mtx=%u projs=%u "
                       "tracks=%u tier2=%u cut=%d tag=%d trunc=%d",
                       static_cast<ull>(t.task_number), us(t.wall), us(t.cpu), us(t.scan_wall), us(t.scan_cpu),
                       t.transforms, t.commands, t.modelview_commands, t.projections, t.tracks, t.tier2_count, t.cut,
                       t.tagged, t.truncated);
    }
    return text;
}

// One row of the self-test; the parent count and offset go straight to make_synthetic_task, and
// the name labels the result.
struct SelftestCase {
    const char* name;
    std::uint32_t fewer; // the current task's transforms: N minus this
    std::uint32_t parents;
    float offset;
};

constexpr SelftestCase selftest_cases[] = {
    {"one_parent_scattered", 0, 1, 7.0f},  {"one_parent_fewer", 7, 1, 0.5f}, {"tier2_one_shape", 0, 1'000'000, 7.0f},
    {"many_parents", 0, 50, 1.0f},         {"static", 0, 3, 0.0f},
};
constexpr const char* selftest_modes[] = {"naive", "grid", "grid+budget"};

// The matching on synthetic tasks, timed per case and mode. Each run tells the matcher itself whether
// it is the naive one: the live setting stays as it is, so the game's own tasks keep their matching.
std::string selftest(std::uint32_t n) {
    // For each case and mode, a first walk over the previous task fills the tracks and ids, and
    // only the second walk, over the current task, is timed.
    std::string text = "ok ids selftest n=" + std::to_string(n);
    TaskScan previous, current;
    std::vector<Track> tracks;
    std::vector<std::int32_t> ids;
    for (const SelftestCase& c : selftest_cases) {
        for (const char* mode : selftest_modes) {
            const std::string_view m = mode;
            make_synthetic_task(previous, n, 400.0f, c.parents, 0.0f, 1);
            // Guards the unsigned subtraction: with n = 5 and 7 fewer, the count is 0 instead of
            // wrapping to a huge number.
            const std::uint32_t count = n > c.fewer ? n - c.fewer : 0;
            // With a zero offset the last argument is 1, as for the previous task, so the two
            // tasks are built alike; the other cases pass 2.
            make_synthetic_task(current, count, 400.0f, c.parents, c.offset, c.offset == 0.0f ? 1 : 2);
            WalkSettings settings;
            settings.naive = m == "naive";
            // Emptied for every run, so no mode profits from the tracks of the one before.
            tracks.clear();
            ids.clear();
            match_walk(previous, tracks, ids, settings);
            // Set after the untimed walk, so the chosen budget applies to the timed walk alone;
            // the other modes get 0.
            settings.budget_base_ns = m == "grid+budget" ? ids_budget_base_ns.load() : 0;
            const std::uint64_t start = ftime::now_ns();
            match_walk(current, tracks, ids, settings);
            const double us = static_cast<double>(ftime::now_ns() - start) / 1000.0;
            text += format_text(" | %s/%s wall=%.0fus cpu=%.0fus", c.name, mode, us, 0.0);
        }
    }
    return text;
}

// Subcommands that change a setting fall through to the statistics reply at the end, as does an
// unknown word. Those with their own reply return early, so a command is not answered twice.
void word_ids(std::istream& args) {
    const std::string sub = next_word(args);
    if (sub == "on" || sub == "off") {
        interp_ids.store(sub == "on");
    } else if (sub == "step") {
        // The second argument is the default used when no number is given, here and in the other
        // numeric settings.
        ids_max_step.store(static_cast<float>(next_real(args, 100.0)));
    } else if (sub == "tier2") {
        const std::string x = next_word(args);
        // Anything except "0" or "off" turns this on, including a missing word; ignore and naive
        // work the other way and need an explicit "on".
        ids_tier2.store(!(x == "0" || x == "off"));
    } else if (sub == "reset") {
        // Only raises a request; nothing is cleared during this call.
        ids_reset_requested.store(true);
    } else if (sub == "ignore") {
        ids_ignore.store(next_word(args) == "on");
    } else if (sub == "ambig") {
        ids_ambiguous_fresh.store(next_word(args) == "fresh");
    } else if (sub == "log") {
        const std::string x = next_word(args);
        // Every word other than "off" is taken as the file path and starts a new log.
        if (x == "off") {
            gfx::console_reply(write_log());
            return;
        }
        start_log(x);
    } else if (sub == "slow") {
        gfx::console_reply(slow_report());
        return;
    } else if (sub == "naive") {
        const std::string x = next_word(args);
        ids_naive.store(x == "on" || x == "1");
    } else if (sub == "budget") {
        // The argument is in microseconds and stored in nanoseconds, so the default 600 becomes
        // 600000.
        ids_budget_base_ns.store(static_cast<std::uint64_t>(next_real(args, 600.0) * 1000.0));
    } else if (sub == "selftest") {
        const long long n = next_integer(args, 2000);
        // A negative count becomes 0, since the cast to unsigned would turn it into a huge one.
        gfx::console_reply(selftest(static_cast<std::uint32_t>(n < 0 ? 0 : n)));
        return;
    } else if (sub == "slowreset") {
        reset_slow_history();
    }
    gfx::console_reply("ok ids " + stats_text());
}

// Takes up to the given number of captures and totals how many transforms the renderer paired,
// above all the moving ones. A failed capture uses up an attempt, so the frames reported can be
// fewer than asked for.
void word_idsstat(std::istream& args) {
    const long long attempts = next_integer(args, 30);
    const std::string file = next_word(args);
    std::ofstream out;
    if (!file.empty()) out.open(file, std::ios::binary | std::ios::trunc);
    Lumara::InterpolationStats& renderer = Lumara::interpolationStats();
    // The renderer's counters run on from earlier, so the starting values are kept and subtracted
    // at the end.
    const std::uint64_t view_projections = renderer.viewProjTransforms.load();
    const std::uint64_t camera_paired = renderer.pairedViewProjTransforms.load();
    std::uint64_t frames = 0, failed = 0, transforms = 0, all_paired = 0, drawing = 0, moving = 0, moving_paired = 0,
                  moving_skipped = 0, worst_unpaired = 0;
    for (long long k = 0; k < attempts; ++k) {
        RingCapture capture;
        // A capture without a previous task counts as failed, because movement is judged by
        // comparing the two.
        if (!scan_ring(capture, console_ring_wait()) || capture.has_previous == 0) {
            ++failed;
            continue;
        }
        ++frames;
        // A matrix hash found anywhere in the previous task marks a transform as unmoved, whatever
        // its position there.
        std::set<std::uint32_t> previous_hashes;
        for (const Transform& t : capture.previous.transforms) previous_hashes.insert(t.matrix_hash);
        std::uint64_t frame_moving = 0, frame_paired = 0, frame_unpaired = 0;
        const TaskScan& scan = capture.matched;
        for (std::size_t p = 0; p < scan.positions.size(); ++p) {
            const Transform& t = scan.transforms[static_cast<std::size_t>(scan.positions[p])];
            // Call table entry p belongs to position p, which in turn names the transform. A table
            // that is too short gives 0, which counts as unpaired.
            const std::uint64_t flags = p < capture.call_table.size() ? capture.call_table[p] : 0;
            ++transforms;
            // Bit 0 means paired and bit 1 skipped. This count comes before the triangle test, so
            // it covers transforms that draw nothing too.
            if ((flags & 1) != 0) ++all_paired;
            if (t.triangles == 0) continue;
            ++drawing;
            if (previous_hashes.count(t.matrix_hash) != 0) continue;
            ++moving;
            ++frame_moving;
            if ((flags & 1) != 0) {
                ++moving_paired;
                ++frame_paired;
            }
            if ((flags & 2) != 0) ++moving_skipped;
            // Only moving transforms that were neither paired nor skipped count as unpaired, so
            // moving can exceed paired plus unpaired by the skipped ones.
            if ((flags & 3) == 0) ++frame_unpaired;
        }
        if (out.is_open()) {
            out << format_text("task %llu transforms=%zu moving=%llu paired=%llu unpaired=%llu\n",
                          static_cast<ull>(scan.task_number), scan.transforms.size(), static_cast<ull>(frame_moving),
                          static_cast<ull>(frame_paired), static_cast<ull>(frame_unpaired));
        }
        worst_unpaired = std::max(worst_unpaired, frame_unpaired);
    }
    const auto percent = [](std::uint64_t part, std::uint64_t whole) {
        // An empty total gives 0.0 instead of a division by zero; 45 of 60 gives 75.0.
        return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    };
    // Covers everything the renderer did while the loop ran, not just the captured frames.
    const std::uint64_t d_view = renderer.viewProjTransforms.load() - view_projections;
    const std::uint64_t d_camera = renderer.pairedViewProjTransforms.load() - camera_paired;
    gfx::console_reply(format_text(
        "ok idsstat frames=%llu failed=%llu transforms=%llu drawing=%llu all_paired=%.1f moving=%llu "
        "moving_paired=%.1f moving_skipped=%llu moving_per_frame=%.1f worst_unpaired=%llu camera_paired=%.1f",
        static_cast<ull>(frames), static_cast<ull>(failed), static_cast<ull>(transforms), static_cast<ull>(drawing),
        percent(all_paired, transforms), static_cast<ull>(moving), percent(moving_paired, moving),
        static_cast<ull>(moving_skipped),
        frames == 0 ? 0.0 : static_cast<double>(moving) / static_cast<double>(frames), static_cast<ull>(worst_unpaired),
        percent(d_camera, d_view)));
}

// The renderer's call table as text: its matrix addresses with what it did with each.
std::string call_table_text(const std::vector<std::uint64_t>& table) {
    std::string text;
    for (const std::uint64_t entry : table) {
        // The two lowest bits are flags, so the shift drops them: 0x00400001 prints as 100000,
        // followed by its letter.
        text += format_text("%06X %c\n", static_cast<unsigned>(static_cast<std::uint32_t>(entry) >> 2), call_letter(entry));
    }
    return text;
}

// Serves both idsdump and idscalls; the second also needs a call table from the renderer and
// appends it as text.
void word_dump(const std::string& word, std::istream& args) {
    const std::string file = next_word(args);
    if (file.empty()) {
        gfx::console_reply("err idsdump FILE [N]");
        return;
    }
    const long long with_previous = next_integer(args, 0);
    // Opened before the capture, so a failure leaves its reason in the file as well as in the
    // reply.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const bool calls = word == "idscalls";
    RingCapture capture;
    bool ok = false;
    // A capture may come without call tables, so idscalls tries up to 30 times, while idsdump
    // tries once.
    for (int attempt = 0; attempt < (calls ? 30 : 1) && !ok; ++attempt) {
        // Starts each attempt from an empty capture, so nothing of a failed one is left in the
        // dump.
        capture = RingCapture{};
        ok = scan_ring(capture, console_ring_wait());
        if (ok && calls) {
            capture.call_table_text = call_table_text(capture.call_table);
            // An empty table turns a good capture into a failure; if the last attempt ends this
            // way, this is the error reported.
            if (capture.call_table_text.empty()) {
                capture.error = "Lumara gave no call tables";
                ok = false;
            }
        }
    }
    if (!ok) {
        out << "# " << capture.error << "\n";
        gfx::console_reply("err " + word + " " + capture.error);
        return;
    }
    // The previous task is written first and without a call table, as the table belongs to the
    // matched task. If there is none, it is left out without an error.
    if (with_previous > 0 && capture.has_previous != 0) dump_task(out, capture.previous, nullptr);
    dump_task(out, capture.matched, &capture.call_table);
    if (calls) out << "# ---- Lumara call tables of this frame ----\n" << capture.call_table_text;
    unsigned paired = 0, skipped = 0;
    for (const std::uint64_t entry : capture.call_table) {
        // Skipped is tested first, so an entry with both bits set counts as skipped only, unlike
        // in idsstat, where it counts as both.
        if ((entry & 2) != 0) {
            ++skipped;
        } else if ((entry & 1) != 0) {
            ++paired;
        }
    }
    gfx::console_reply(format_text("ok %s task=%llu transforms=%zu paired=%u skipped=%u", word.c_str(),
                              static_cast<ull>(capture.matched.task_number), capture.call_table.size(), paired,
                              skipped));
}

} // namespace

// Created on first use and shared by every capture command here, so its state carries over from
// one command to the next.
RingWait& console_ring_wait() {
    static RingWait wait;
    return wait;
}

// Returns false for a foreign word without reading the arguments or replying, so the caller can
// still offer it elsewhere.
bool handle_command(const std::string& word, std::istream& args) {
    if (word == "ids") {
        word_ids(args);
    } else if (word == "idsscan") {
        // Without a number the default is 1, so the bare word switches the ring on; 0 switches it
        // off.
        const long long n = next_integer(args, 1);
        ids_ring_enabled.store(n != 0);
        gfx::console_reply("ok idsscan " + std::to_string(n));
    } else if (word == "idsstat") {
        word_idsstat(args);
    } else if (word == "idsdump" || word == "idscalls") {
        word_dump(word, args);
    } else {
        return false;
    }
    return true;
}

} // namespace zanth::ids
