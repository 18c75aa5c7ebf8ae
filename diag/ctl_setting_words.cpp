// Words that change other components' settings: the audio output's one-shot stall and gap, the border
// and fog edits, the extra cull factor, the cheats and input recording.
#include "diag/ctl_console.h"
#include "diag/ctl_reply.h"
#include "gfx/border_fill.h"
#include "gfx/fog_edit.h"
#include "gfx/widescreen_cull.h"
#include "host/console_count.h"
#include "input/cheats.h"
#include "input/ride.h"

#include <algorithm>
#include <string>

namespace zanth::ctl {

namespace {

// Parses a value, hands it to the component that owns the setting and replies with the resulting
// state. Numbers are checked before anything is changed, so a malformed one leaves the setting as
// it was. Several words double as queries: "border", "fog", "cheat" and "ride" without arguments
// change nothing and just report.
constexpr std::int64_t max_stall_ms = 1000;
constexpr std::int64_t max_gap_frames = 256;

// The cheats that are on, as the console lists them: keys joined by commas, or "none".
std::string cheat_list() {
    // Drops the space after each comma, so "a, b" becomes "a,b" and the list stays one word in the
    // reply.
    std::string list = cheats::on_list();
    for (std::size_t at = list.find(", "); at != std::string::npos; at = list.find(", ", at))
        list.erase(at + 1, 1);
    return list.empty() ? "none" : list;
}

} // namespace

void Console::word_audio_request(std::string_view word, Arguments& args) {
    const bool stall = word == "audiostall";
    const std::string_view text = args.next();
    // No number means 0, which also overwrites a request that has not been used yet.
    const std::optional<std::int64_t> asked = text.empty() ? 0 : leading_count(text);
    if (!asked) return bad_number(word, text);
    // "audiostall 5000" stores 1000, and the reply shows the stored value, not the one asked for.
    const std::int64_t stored = std::clamp<std::int64_t>(*asked, 0, stall ? max_stall_ms : max_gap_frames);
    Stats& stats = *environment_.stats;
    (stall ? stats.audio_stall_ms : stats.audio_gap_frames).exchange(static_cast<std::uint64_t>(stored));
    reply(format("ok %s %s=%lld", stall ? "audiostall" : "audiogap", stall ? "ms" : "frames",
                 static_cast<long long>(stored)));
}

void Console::word_border(std::string_view, Arguments& args) {
    const std::string_view mode = args.next();
    // Another mode, or none, leaves the setting alone and only reports.
    if (mode == "original" || mode == "fill") dledit::set_border_fill(mode == "fill");
    reply("ok border " + dledit::crop_stats());
}

void Console::word_fog(std::string_view word, Arguments& args) {
    const std::string_view mode = args.next();
    const std::string_view start_text = args.next();
    const std::optional<float> start = start_text.empty() ? 0.0f : parse_float(start_text);
    // Comes before the mode is applied, so a bad start value changes neither mode nor start.
    if (!start) return bad_number(word, start_text);
    if (dledit::valid_fog_mode(mode)) dledit::set_fog_mode(mode, *start);
    reply("ok fog " + dledit::fog_stats());
}

void Console::word_cull(std::string_view word, Arguments& args) {
    const std::string_view text = args.next();
    // "cull" without a number is not a query: it puts the factor back to 1.
    const std::optional<float> factor = text.empty() ? 1.0f : parse_float(text);
    if (!factor) return bad_number(word, text);
    cull_extra.store(*factor);
    reply(format("ok cull %f", static_cast<double>(*factor)));
}

void Console::word_cheat(std::string_view, Arguments& args) {
    const std::string_view key = args.next();
    if (!key.empty()) {
        int index = -1;
        for (int i = 0; i < cheats::kCheatCount; ++i)
            if (cheats::cheat_entry(i).key == key) index = i;
        const std::optional<std::int64_t> value = leading_count(args.next());
        // The index test comes first, so is_listed is not called with -1 when the key was not
        // found.
        if (index < 0 || !cheats::is_listed(index) || !value || *value < 0)
            return reply("err cheat unknown or not in this game: " + std::string(key) + " (cheat KEY 0|1)");
        // Any number above 0 turns the cheat on.
        cheats::set_cheat(index, *value > 0);
    }
    reply("ok cheat on=" + cheat_list());
}

void Console::word_ride(std::string_view, Arguments& args) {
    static constexpr const char* usage =
        "err ride usage: ride [rec FILE | rec-step 1/30 FILE | play FILE | stop | hold 0|1]";
    const std::string_view sub = args.next();
    if (sub == "rec" || sub == "play") {
        const std::string file(args.rest());
        if (file.empty()) return reply(usage);
        // The name test guards each call, so "play" can't start a recording and "rec" can't start
        // playback.
        if (sub == "rec" && !ride::start_record(file)) return reply("err ride " + ride::failure_reason());
        if (sub == "play" && !ride::start_play(file))
            return reply("err ride can't read " + file + " (" + ride::failure_reason() + ")");
    } else if (sub == "rec-step") {
        const std::string_view step = args.next();
        // The step is taken off first; what remains is the file name.
        const std::string file(args.rest());
        if (file.empty()) return reply("err ride usage: ride rec-step 1/30 FILE");
        if (!ride::start_record_stepped(file, step)) return reply("err ride " + ride::failure_reason());
    } else if (sub == "stop") {
        ride::stop();
    } else if (sub == "hold") {
        const std::string_view value = args.next();
        // Only the exact texts "0" and "1" are accepted, unlike the cheat value.
        if (value != "0" && value != "1") return reply(usage);
        ride::set_hold(value == "1");
    } else if (!sub.empty()) {
        return reply(usage);
    }
    // Reached after each successful subcommand, and by a bare "ride", which is a query.
    reply("ok ride " + ride::status_line());
}

} // namespace zanth::ctl
