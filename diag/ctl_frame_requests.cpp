// Requests answered from the graphics side: "wait" and "shot" by the screen update, "dl" and "dump" by
// the display-list tracer, "edges" by the present capture.
#include "diag/ctl_console.h"
#include "diag/ctl_reply.h"
#include "diag/dl_trace_settings.h"
#include "host/console_count.h"
#include "platform/utf8.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zanth::ctl {

namespace {

// Turns typed words into requests that other code picks up later. Each handler checks its
// arguments before it stores anything; "wait", "shot" and "dl" then leave one pending record under
// lock_, and a later call to complete_wait, take_shot_request or add_dl_stats consumes it. A
// second command of the same word replaces the pending one. "dump" passes its request to the
// tracer's settings and answers at once. "edges" leaves a folder and a countdown and sends no
// reply here.
constexpr int shot_still_updates = 59;
constexpr int default_edges_frames = 30;
// Lower clamp for "edges": "edges 1 DIR" still asks for 2 frames.
constexpr int min_edges_frames = 2;

// An optional count before a folder: a first word that is a whole number is the count and the rest the
// folder; otherwise the folder starts with that word.
struct CountAndFolder {
    // The count as typed, so that a reply can repeat it; empty when there was no count.
    std::string_view count_text;
    std::optional<std::int64_t> count;
    std::string_view folder;
};

CountAndFolder count_and_folder(Arguments& args) {
    // The look ahead uses a copy, so args still stands before the first word if that word belongs
    // to the folder. "20 out" gives count 20 and folder "out"; "3dumps" gives no count and folder
    // "3dumps".
    Arguments ahead = args;
    const std::string_view first = ahead.next();
    // A folder may begin with digits ("3dumps"): only a word that is a number alone is the count.
    const std::optional<std::int64_t> count = whole_count(first);
    if (!count) return {{}, std::nullopt, args.rest()};
    return {first, count, ahead.rest()};
}

} // namespace

void Console::word_wait(std::string_view word, Arguments& args) {
    const std::string_view text = args.next();
    const std::optional<std::int64_t> frames = text.empty() ? 1 : leading_count(text);
    if (!frames) return bad_number(word, text);
    const std::int64_t now = static_cast<std::int64_t>(environment_.stats->game_frames.load());
    std::lock_guard lock(lock_);
    // At least one frame ahead. With the counter at 100, "wait 3" stores 103, and
    // complete_wait(102) answers it with frames=103.
    wait_target_ = now + std::clamp<std::int64_t>(*frames, 1, INT32_MAX);
}

void Console::complete_wait(std::uint64_t frame) {
    {
        std::lock_guard lock(lock_);
        // A negative target means that no wait is pending; frame counts from 0, so frame + 1 is
        // the number of frames done.
        if (wait_target_ < 0 || static_cast<std::int64_t>(frame + 1) < wait_target_) return;
        wait_target_ = -1;
    }
    // The reply is written after the lock is released, so slow output does not hold up other users
    // of lock_.
    reply(format("ok wait frames=%llu", static_cast<unsigned long long>(frame + 1)));
}

void Console::word_shot(std::string_view, Arguments& args) {
    const std::string_view path = args.rest();
    if (path.empty()) return reply("err shot usage: shot PATH");
    std::lock_guard lock(lock_);
    // There is no "ok" yet: success is answered through reply_shot.
    shot_.path = path;
    shot_.waits = 0;
}

std::string Console::take_shot_request(bool new_frame) {
    std::lock_guard lock(lock_);
    if (shot_.path.empty()) return {};
    // A new frame is taken at once. Without one, the first 59 updates only count up and the 60th
    // hands out the path, so a still screen can be shot too.
    if (!new_frame && shot_.waits < shot_still_updates) {
        ++shot_.waits;
        return {};
    }
    std::string path;
    // The swap empties the pending path, so one request is handed out once.
    path.swap(shot_.path);
    shot_.waits = 0;
    return path;
}

void Console::reply_shot(const std::string& path, std::uint64_t frame, int width, int height, double mean) {
    reply(format("ok shot frame=%llu size=%dx%d mean=%.1f path=%s", static_cast<unsigned long long>(frame),
                 width, height, mean, path.c_str()));
}

void Console::word_dl(std::string_view word, Arguments& args) {
    const std::string_view text = args.next();
    const std::optional<std::int64_t> tasks = text.empty() ? 1 : leading_count(text);
    if (!tasks) return bad_number(word, text);
    std::lock_guard lock(lock_);
    // Starting afresh drops the figures of an unfinished collection.
    dl_ = DlCollection{};
    dl_.remaining = static_cast<int>(std::clamp<std::int64_t>(*tasks, 1, INT32_MAX));
}

bool Console::dl_stats_active() {
    std::lock_guard lock(lock_);
    return dl_.remaining > 0;
}

void Console::add_dl_stats(std::uint64_t task, std::uint64_t tris, std::uint64_t texrects,
                           std::uint64_t mtx) {
    DlCollection done;
    {
        std::lock_guard lock(lock_);
        // Checked again under the lock, because the collection may have ended since
        // dl_stats_active was asked.
        if (dl_.remaining <= 0) return;
        ++dl_.tasks;
        dl_.tris_max = std::max(dl_.tris_max, tris);
        dl_.tris_total += tris;
        dl_.texrects_max = std::max(dl_.texrects_max, texrects);
        dl_.mtx_max = std::max(dl_.mtx_max, mtx);
        if (--dl_.remaining > 0) return;
        // Only the last task gets here; the copy lets the reply be built without the lock.
        done = dl_;
    }
    // done.tasks is at least 1 here, so the average can't divide by zero. "dl 2" over tasks of 100
    // and 300 triangles gives tris_max=300 and tris_avg=200.
    reply(format("ok dl tasks=%llu last_task=%llu tris_max=%llu tris_avg=%.0f texrects_max=%llu mtx_max=%llu",
                 static_cast<unsigned long long>(done.tasks), static_cast<unsigned long long>(task),
                 static_cast<unsigned long long>(done.tris_max),
                 static_cast<double>(done.tris_total) / static_cast<double>(done.tasks),
                 static_cast<unsigned long long>(done.texrects_max),
                 static_cast<unsigned long long>(done.mtx_max)));
}

void Console::word_dump(std::string_view, Arguments& args) {
    const CountAndFolder request = count_and_folder(args);
    if (request.folder.empty()) return reply("err dump usage: dump N DIR");
    const std::string folder(request.folder);
    std::error_code error;
    try {
        std::filesystem::create_directories(platform::path_from_utf8(folder), error);
    } catch (const std::system_error& bad_text) {
        // The error_code covers failures to create the folder; a path conversion that throws is
        // folded into the same error reply.
        error = bad_text.code();
    }
    if (error) return reply("err dump cannot create " + folder + ": " + error.message());
    const int count = static_cast<int>(std::clamp<std::int64_t>(request.count.value_or(1), 1, INT32_MAX));
    if (!dltrace::settings().request_console_dump(count, platform::path_from_utf8(folder))) {
        return reply("err dump busy: the previous dump is still running");
    }
    reply("ok dump " + (request.count ? std::string(request.count_text) : std::string("1")));
}

void Console::word_edges(std::string_view, Arguments& args) {
    const CountAndFolder request = count_and_folder(args);
    const std::int64_t frames = request.count.value_or(default_edges_frames);
    {
        std::lock_guard lock(lock_);
        edges_folder_ = request.folder;
    }
    // Stored after the folder, so that code which sees the new countdown finds the folder that
    // goes with it.
    edges_countdown_.store(static_cast<int>(std::clamp<std::int64_t>(frames, min_edges_frames, INT32_MAX)));
}

} // namespace zanth::ctl
