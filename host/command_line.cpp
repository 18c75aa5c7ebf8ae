/*
 * Command-line words are checked against static option tables and then carried out one by one, in
 * the order given. A first pass settles the ride step; the main pass looks up what each word
 * takes, checks the value that follows, and runs the branch for that word. Results go to the
 * shared launch options, the caller's start-up values, the settings overrides and the subsystem
 * handlers. Words the host does not list are offered to the subsystems, whose handlers have to be
 * registered before the parse. The first refusal ends the pass, and defaults that depend on other
 * options are filled in last.
 */
#include "host/command_line.h"

#include "host/buttons.h"
#include "host/decimal.h"
#include "host/launch_options.h"
#include "host/settings.h"
#include "host/subsystem_options.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>

namespace zanth {

namespace {

// The exit status of each refusal in parse_command_line, distinct from the 0 that "--features"
// ends with.
constexpr int kBadOption = 2;

// One row per valueless option that sets a single flag. The row holds the value to store, so two
// options can work the same field in opposite directions: "--no-keyboard" and "--keyboard" do, and
// the later one on the line wins.
struct SwitchOption {
    std::string_view name;
    bool LaunchOptions::*field;
    bool value;
};

constexpr SwitchOption kSwitches[] = {
    {"--verbose", &LaunchOptions::verbose, true},
    {"--no-keyboard", &LaunchOptions::no_keyboard, true},
    {"--keyboard", &LaunchOptions::no_keyboard, false},
    {"--no-pads", &LaunchOptions::no_pads, true},
    {"--no-edge-fix", &LaunchOptions::edge_fix, false},
    {"--always-present", &LaunchOptions::always_present, true},
    {"--mute", &LaunchOptions::mute, true},
    {"--no-pak", &LaunchOptions::no_pak, true},
    {"--si-requeue", &LaunchOptions::si_requeue, true},
    {"--rumble-pak", &LaunchOptions::rumble_pak, true},
    {"--null-audio", &LaunchOptions::null_audio, true},
    {"--hidden", &LaunchOptions::hidden, true},
    {"--present-pair", &LaunchOptions::present_pair, true},
    {"--control", &LaunchOptions::control, true},
    {"--developer", &LaunchOptions::developer, true},
};

// An option whose number goes unchanged into one launch option; a new one needs a row here and no
// branch of its own.
struct IntegerOption {
    std::string_view name;
    int32_t LaunchOptions::*field;
};

constexpr IntegerOption kIntegers[] = {
    {"--dl-log", &LaunchOptions::dl_log},
    {"--dl-every", &LaunchOptions::dl_every},
    {"--dump-every", &LaunchOptions::dump_every},
    {"--lumara-dump-every", &LaunchOptions::lumara_dump_every},
    {"--dl-trace", &LaunchOptions::dl_trace},
    {"--present-dump-every", &LaunchOptions::present_dump_every},
    {"--audio-fifo", &LaunchOptions::audio_fifo},
};

// An option that is only collected, not applied: the main pass stores `key` with the value's text.
// `value` is the kind checked before that, so a wrong kind is refused during the pass.
struct GraphicsOption {
    std::string_view name;
    std::string_view key;
    OptionValue value; // the graphics options check the rest of the value when they take it
};

constexpr GraphicsOption kGraphics[] = {
    {"--aspect", "aspect", OptionValue::text},
    {"--window", "window", OptionValue::size_or_auto},
    {"--res-scale", "res_scale", OptionValue::integer},
    {"--msaa", "msaa", OptionValue::integer},
    {"--refresh", "refresh", OptionValue::text},
    {"--hud", "hud", OptionValue::text},
    {"--split", "split", OptionValue::text},
    {"--preset", "preset", OptionValue::text},
    {"--border", "border", OptionValue::text},
    {"--fog", "fog", OptionValue::text},
    {"--draw-distance", "draw_distance", OptionValue::text},
    {"--dd-buffers", "dd_buffers", OptionValue::text},
};

// Gives the kind that check_value tests before the option's branch runs. The branches read the
// next word without a bounds check, so an option that takes a value has to be listed with a kind
// that needs one.
struct ValueOption {
    std::string_view name;
    OptionValue value;
    std::string_view hint = {}; // what the refusal line says a value looks like, when not the kind's
};

// The options with a branch of their own in the pass below; a word not in these tables goes straight to
// the subsystems, so a branch whose name is missing here never runs.
constexpr ValueOption kValueOptions[] = {
    {"--seconds", OptionValue::decimal},
    {"--config", OptionValue::text},
    {"--rom", OptionValue::text},
    {"--check-rom", OptionValue::text},
    {"--version", OptionValue::text},
    {"--api", OptionValue::text},
    {"--tv", OptionValue::text},
    {"--dump-dir", OptionValue::text},
    {"--texture-pack", OptionValue::text},
    {"--dump-frames", OptionValue::text},
    {"--lumara-dump-frames", OptionValue::text},
    {"--press", OptionValue::text},
    {"--save-dir", OptionValue::text},
    {"--cull-extra", OptionValue::decimal},
    {"--present-size", OptionValue::text},
    {"--controls-preset", OptionValue::text},
    {"--wav", OptionValue::text},
    {"--ride-step", OptionValue::text},
    {"--ride-record", OptionValue::text},
    {"--ride-play", OptionValue::text},
    {"--volume", OptionValue::integer, "0..100"},
    {"--blob-hash", OptionValue::text},
    {"--dump-blob", OptionValue::text},
    {"--game-lib", OptionValue::text},
};

// Options without a value that are handled by a branch of their own. A name added here without a
// branch would fall to the last branch of the chain and be offered to the subsystems.
constexpr std::string_view kWordOptions[] = {
    "--features",   "--fullscreen",   "--windowed",    "--skip-intro",     "--no-skip-intro",
    "--show-fps",   "--no-show-fps",  "--no-launcher", "--launcher",       "--no-ui",
    "--build-game", "--rebuild-game", "--live-game",   "--keep-game-work",
};

// The one set of handlers used by the functions below. Several of them may be null, and their
// options are then treated as not handled here. ride_failure_reason is called without a null test,
// so it has to be set wherever start_ride_record or start_ride_play is.
SubsystemOptions subsystem_options;

constexpr std::string_view kApis[] = {"auto", "d3d12", "vulkan", "metal"};
constexpr std::string_view kTvTypes[] = {"pal", "ntsc", "mpal"}; // index = TV type

// A file or folder name must be UTF-8 to become a path; anything else is a bad value.
bool check_path_text(std::string_view option, const std::string& value) {
    // The refused text is printed escaped, because its bytes are not valid UTF-8.
    if (platform::is_valid_utf8(value)) return true;
    std::fprintf(stderr, "bad %s %s (not UTF-8)\n", std::string(option).c_str(),
                 platform::escaped_text(value).c_str());
    return false;
}

// "T0:BUTTONS:DUR", split at the first and the last ':'; T0 and DUR are seconds.
bool add_press(const std::string& value) {
    const std::string_view text = value;
    const size_t first = text.find(':');
    const size_t last = text.rfind(':');
    // With a single ':' both searches find the same place, and the value is refused. In
    // "1.5:A+B:0.2" they find 3 and 7, which leaves "1.5", "A+B" and "0.2".
    const bool split = first != std::string_view::npos && first != last;
    // Both times are tested first because parse_decimal_double reads text without digits as 0,
    // which would turn a typing mistake into a press at time 0.
    if (!split || !begins_with_decimal(text.substr(0, first)) ||
        !begins_with_decimal(text.substr(last + 1))) {
        std::fprintf(stderr, "bad --press %s\n", platform::escaped_text(value).c_str());
        return false;
    }
    // parse_buttons leaves an axis alone when no piece names it, so both start centred. An unknown
    // button is only reported there; the press is still added with the remaining bits.
    float stick_x = 0.0f;
    float stick_y = 0.0f;
    const int bits = parse_buttons(text.substr(first + 1, last - first - 1), stick_x, stick_y);
    subsystem_options.add_press(parse_decimal_double(text.substr(0, first)),
                                parse_decimal_double(text.substr(last + 1)), bits, stick_x, stick_y);
    return true;
}

// Every "--ride-step" value is checked before the main pass, wherever it stands.
bool check_ride_steps(const std::vector<std::string>& words) {
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] != "--ride-step") continue;
        // The tests run in this order so that neither a missing value nor a null handler is used.
        // The handler is called here, which settles the step before the main pass can start a ride
        // recording or playback.
        if (i + 1 >= words.size() || subsystem_options.set_ride_step == nullptr ||
            !subsystem_options.set_ride_step(words[i + 1])) {
            std::fprintf(stderr, "[zanth] ride: --ride-step supports only 1/30\n");
            return false;
        }
        // Steps over the value, so that it is not itself examined as an option.
        ++i;
    }
    return true;
}

// Offers a word none of the host's options took to the subsystems with options of their own.
bool offer_to_subsystems(const std::vector<std::string>& words, size_t& index) {
    if (subsystem_options.take_word == nullptr) return false;
    std::vector<const char*> argv;
    argv.reserve(words.size());
    // The pointers borrow the strings in `words`, and the array lasts only for this call. It has
    // no closing null pointer, so a handler has to go by the count.
    for (const std::string& word : words) argv.push_back(word.c_str());
    int position = static_cast<int>(index);
    if (!subsystem_options.take_word(static_cast<int>(argv.size()), argv.data(), position)) return false;
    // The index moves only when the word was taken. The caller's loop then adds one, so a handler
    // has to leave the position on the last word it used: on the value, if the option had one.
    index = static_cast<size_t>(position);
    return true;
}

// `name` fetches the option's name from an entry, since the tables have different row types and
// the word table holds bare names.
template <typename Table, typename Name>
void append_names(std::vector<std::string_view>& names, const Table& table, Name name) {
    for (const auto& entry : table) names.push_back(name(entry));
}

// What an option takes after it, and how the refusal line describes a good value.
struct ValueSpec {
    OptionValue value;
    std::string_view hint;
};

// What the host's own option takes; nothing for a word that is none of the host's options.
std::optional<ValueSpec> host_value_spec(std::string_view word) {
    auto named = [&](const auto& entry) { return entry.name == word; };
    // A valueless option still yields a spec, of kind none. An empty result is kept for words that
    // are not the host's, and the main pass relies on that difference.
    if (std::any_of(std::begin(kSwitches), std::end(kSwitches), named))
        return ValueSpec{OptionValue::none, {}};
    if (std::any_of(std::begin(kIntegers), std::end(kIntegers), named)) {
        return ValueSpec{OptionValue::integer, {}};
    }
    if (const auto g = std::find_if(std::begin(kGraphics), std::end(kGraphics), named);
        g != std::end(kGraphics)) {
        return ValueSpec{g->value, {}};
    }
    const auto v = std::find_if(std::begin(kValueOptions), std::end(kValueOptions), named);
    if (v != std::end(kValueOptions)) return ValueSpec{v->value, v->hint};
    if (std::find(std::begin(kWordOptions), std::end(kWordOptions), word) != std::end(kWordOptions)) {
        return ValueSpec{OptionValue::none, {}};
    }
    return std::nullopt;
}

// What a subsystem's option takes; nothing for a word that takes no value or that no subsystem lists.
std::optional<ValueSpec> subsystem_value_spec(std::string_view word) {
    // This list serves only the value check. A subsystem option missing from it can still be taken
    // by take_word, but its value is not checked beforehand.
    const std::span<const SubsystemOption> options = subsystem_options.value_options;
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const SubsystemOption& option) { return option.name == word; });
    if (found == options.end()) return std::nullopt;
    return ValueSpec{found->value, {}};
}

// An option that needs a value gets one of its kind, else one line on standard error.
bool check_value(const std::vector<std::string>& words, size_t index, const ValueSpec& spec) {
    // Valueless options pass at once, so being the last word on the line is no error for them.
    if (!needs_value(spec.value)) return true;
    const std::string& option = words[index];
    if (index + 1 >= words.size()) {
        std::fprintf(stderr, "%s needs a value\n", option.c_str());
        return false;
    }
    const std::string& value = words[index + 1];
    if (is_option_value(spec.value, value)) return true;
    // The option's own hint goes before the general one for its kind: a refused "--volume" ends
    // its line with (0..100).
    const std::string_view hint = spec.hint.empty() ? option_value_hint(spec.value) : spec.hint;
    std::fprintf(stderr, "bad %s %s (%s)\n", option.c_str(), platform::escaped_text(value).c_str(),
                 std::string(hint).c_str());
    return false;
}

// A negative value counts as not given, and only then does `verbose` choose the default. With
// "--verbose --dl-log 0" the 0 stays, while dl_every, if still negative, becomes 60.
void resolve_tracer_defaults(LaunchOptions& options) {
    if (options.dl_log < 0) options.dl_log = options.verbose ? 8 : 0;
    if (options.dl_every < 0) options.dl_every = options.verbose ? 60 : 0;
}

} // namespace

// Built from the same tables the parser looks words up in, so a name added to a table appears here
// too. The views point at string literals and stay valid for the whole run.
std::vector<std::string_view> host_option_names() {
    std::vector<std::string_view> names;
    append_names(names, kSwitches, [](const SwitchOption& o) { return o.name; });
    append_names(names, kIntegers, [](const IntegerOption& o) { return o.name; });
    append_names(names, kGraphics, [](const GraphicsOption& o) { return o.name; });
    append_names(names, kValueOptions, [](const ValueOption& o) { return o.name; });
    append_names(names, kWordOptions, [](std::string_view name) { return name; });
    return names;
}

// Replaces the whole set rather than merging, so a second call drops handlers that its argument
// leaves unset. It has to come before parse_command_line, which consults the set from its first
// step.
void set_subsystem_options(const SubsystemOptions& handlers) {
    subsystem_options = handlers;
}

std::optional<int> parse_command_line(const std::vector<std::string>& words, StartupValues& values) {
    // Done before the launch options are touched, so a refused ride step leaves them as they were.
    if (!check_ride_steps(words)) return kBadOption;
    LaunchOptions& options = mutable_launch_options();

    // The loop moves past the option word itself; a branch that uses a value moves `i` once more.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Every option that takes a value has one by the time its branch runs: check_value saw to it.
        auto takes = [&](std::string_view name) { return word == name; };
        // Moves `i` on to the value, so a branch may call it only once. `word` stays bound to the
        // option, which lets later messages still name it.
        auto value = [&]() -> const std::string& { return words[++i]; };
        auto path = [&](std::filesystem::path& target) {
            const std::string& text = value();
            if (!check_path_text(word, text)) return false;
            target = platform::path_from_utf8(text);
            return true;
        };
        // Assigned only after the path was accepted, so a filled target means that the option was
        // given with a usable value.
        auto optional_path = [&](std::optional<std::filesystem::path>& target) {
            std::filesystem::path result;
            if (!path(result)) return false;
            target = result;
            return true;
        };

        std::optional<ValueSpec> spec = host_value_spec(word);
        // Kept apart because `spec` may next be filled from the subsystems' list, after which it
        // no longer tells whose option this is. The host's tables are asked first, so a name
        // listed in both belongs to the host.
        const bool host_option = spec.has_value();
        if (!host_option) spec = subsystem_value_spec(word);
        // Has to come before the branches and the subsystems: it is what ensures that words[++i]
        // exists when value() runs.
        if (spec && !check_value(words, i, *spec)) return kBadOption;
        if (!host_option) {
            // `i` may have been moved by the handler, so the loop goes on after the words it used.
            if (offer_to_subsystems(words, i)) continue;
            std::fprintf(stderr, "unknown argument %s\n", word.c_str());
            return kBadOption;
        }

        // The three table lookups are made up front so that the chain below can test them like any
        // other branch; a miss is the table's end.
        const auto as_switch = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                            [&](const SwitchOption& s) { return word == s.name; });
        const auto as_integer = std::find_if(std::begin(kIntegers), std::end(kIntegers),
                                             [&](const IntegerOption& o) { return word == o.name; });
        const auto as_graphics = std::find_if(std::begin(kGraphics), std::end(kGraphics),
                                              [&](const GraphicsOption& g) { return word == g.name; });

        // Ends the pass at once: earlier words have already taken effect, and later ones are not
        // read by this loop.
        if (word == "--features") {
            std::fputs("frontend=0\nmenu=1\n", stdout);
            std::printf("ride_step=%s\n", "unsupported");
            std::fflush(stdout);
            return 0;
        } else if (as_switch != std::end(kSwitches)) {
            options.*(as_switch->field) = as_switch->value;
        } else if (as_integer != std::end(kIntegers)) {
            // Numbers beyond 32 bits are held at the limit, so 99999999999 is stored as
            // 2147483647.
            options.*(as_integer->field) = parse_decimal_int(value());
        } else if (as_graphics != std::end(kGraphics)) {
            // Appended in command-line order, repeats included; "--msaa 4" adds the pair "msaa"
            // and "4".
            values.graphics_overrides.push_back(GraphicsOverride{std::string(as_graphics->key), value()});
        } else if (word == "--fullscreen" || word == "--windowed") {
            // Both words write the same key, "--windowed" as "0", so they stand in the list as one
            // setting given twice.
            values.graphics_overrides.push_back(
                GraphicsOverride{"fullscreen", word == "--fullscreen" ? "1" : "0"});
        } else if (takes("--seconds")) {
            options.seconds = parse_decimal_double(value());
        } else if (takes("--config")) {
            if (!path(values.settings_folder)) return kBadOption;
        } else if (takes("--rom")) {
            if (!path(values.rom)) return kBadOption;
        } else if (takes("--check-rom")) {
            if (!optional_path(values.check_rom)) return kBadOption;
        } else if (takes("--version")) {
            values.version = value();
        } else if (takes("--api")) {
            const std::string& name = value();
            // Checked here because the table only calls this value text; the accepted name is
            // stored as written.
            if (std::find(std::begin(kApis), std::end(kApis), name) == std::end(kApis)) {
                std::fprintf(stderr, "bad --api %s (auto|d3d12|vulkan|metal)\n", name.c_str());
                return kBadOption;
            }
            options.api = name;
        } else if (takes("--tv")) {
            const std::string& name = value();
            const auto found = std::find(std::begin(kTvTypes), std::end(kTvTypes), name);
            if (found == std::end(kTvTypes)) {
                std::fprintf(stderr, "bad --tv %s (pal|ntsc|mpal)\n", name.c_str());
                return kBadOption;
            }
            // The position in kTvTypes is the stored number, so "ntsc" gives 1 and reordering that
            // table would change the meaning.
            options.tv_type = static_cast<int32_t>(found - std::begin(kTvTypes));
        } else if (takes("--dump-dir")) {
            if (!path(options.dump_dir)) return kBadOption;
        } else if (takes("--texture-pack")) {
            // Each use adds an entry, so several packs keep their order. The entry is created
            // before the path is checked, but a refused path ends the pass anyway.
            if (!path(options.texture_packs.emplace_back())) return kBadOption;
        } else if (takes("--dump-frames")) {
            options.dump_frames = value();
        } else if (takes("--lumara-dump-frames")) {
            options.lumara_dump_frames = value();
        } else if (takes("--press") && subsystem_options.add_press != nullptr) {
            if (!add_press(value())) return kBadOption;
        } else if (takes("--save-dir")) {
            if (!path(options.save_dir)) return kBadOption;
        } else if (takes("--cull-extra")) {
            options.cull_extra = static_cast<float>(parse_decimal_double(value()));
        } else if (takes("--present-size")) {
            const std::string_view size = value();
            const size_t x = size.find('x');
            // "640x480" splits at 3 into 640 and 480. Without an 'x' both sizes become 0.
            options.present_width = x == std::string_view::npos ? 0 : parse_decimal_int(size.substr(0, x));
            options.present_height = x == std::string_view::npos ? 0 : parse_decimal_int(size.substr(x + 1));
        } else if (takes("--controls-preset")) {
            values.controls_preset = value();
        } else if (takes("--wav")) {
            if (!path(options.wav_path)) return kBadOption;
        } else if (takes("--ride-step")) {
            // The handler already had this value from check_ride_steps, so only the index has to
            // move.
            ++i; // checked by the pre-pass
        } else if (takes("--ride-record") && subsystem_options.start_ride_record != nullptr) {
            const std::string& file = value();
            if (!check_path_text(word, file)) return kBadOption;
            // The recording is started during the pass, not after it, and the reason for a failure
            // is asked for straight away.
            if (!subsystem_options.start_ride_record(file)) {
                std::fprintf(stderr, "[zanth] ride: %s\n", subsystem_options.ride_failure_reason().c_str());
                return kBadOption;
            }
        } else if (takes("--ride-play") && subsystem_options.start_ride_play != nullptr) {
            const std::string& file = value();
            if (!check_path_text(word, file)) return kBadOption;
            if (!subsystem_options.start_ride_play(file)) {
                std::fprintf(stderr, "[zanth] ride: can't read %s (%s)\n", file.c_str(),
                             subsystem_options.ride_failure_reason().c_str());
                return kBadOption;
            }
        } else if (word == "--skip-intro" || word == "--no-skip-intro") {
            settings::override_skip_intro(word == "--skip-intro" ? 1 : 0);
        } else if (word == "--show-fps" || word == "--no-show-fps") {
            settings::override_show_fps(word == "--show-fps" ? 1 : 0);
        } else if (takes("--volume")) {
            // Out-of-range numbers are clamped, not refused: 150 becomes 100 and -5 becomes 0.
            settings::override_volume(std::clamp(parse_decimal_int(value()), 0, 100));
        } else if (word == "--no-launcher" || word == "--launcher") {
            // Accepted and ignored: this build has no launcher to show or skip.
        } else if (word == "--no-ui") {
            values.no_ui = true;
        } else if (word == "--build-game") {
            values.build_game = true;
        } else if (word == "--rebuild-game") {
            values.build.rebuild = true;
        } else if (word == "--live-game") {
            values.build.live = true;
        } else if (takes("--blob-hash")) {
            if (!optional_path(values.blob_hash)) return kBadOption;
        } else if (takes("--dump-blob")) {
            if (!optional_path(values.dump_blob)) return kBadOption;
        } else if (word == "--keep-game-work") {
            values.build.keep_work = true;
        } else if (takes("--game-lib")) {
            // Reached by a listed word that no branch above took, such as "--press" when no
            // add_press handler is set.
            if (!path(values.build.game_lib)) return kBadOption;
        } else if (!offer_to_subsystems(words, i)) {
            std::fprintf(stderr, "unknown argument %s\n", word.c_str());
            return kBadOption;
        }
    }
    // Waits for the end of the pass so that "--verbose" counts wherever it stands on the line.
    resolve_tracer_defaults(options);
    return std::nullopt;
}

} // namespace zanth
