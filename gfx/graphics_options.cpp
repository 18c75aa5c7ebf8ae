/*
 * Holds the process's graphics options and applies changes to them. apply_option checks a value
 * with accepts_option, takes options_mutex, sets the variables and, for the keys that go through
 * apply_published, calls publish to hand them to other threads. The draw-distance modes live in
 * their own settings and are set there directly. A preset is a row of values: choosing one assigns
 * them, and current_preset_name compares the current values with each row.
 */
#include "gfx/graphics_options.h"

#include "gfx/border_fill.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/fog_edit.h"
#include "gfx/hud_anchoring.h"
#include "host/decimal.h"

#include <optional>
#include <utility>

namespace zanth::gfxopts {

std::string aspect = "16:9";
std::int32_t window_width = 1280;
std::int32_t window_height = 720;
bool window_auto = true;
std::int32_t res_scale = 0;
// Goes back to 1 whenever res_scale is applied.
std::int32_t downsample = 1;
std::int32_t msaa = 4;
bool fullscreen = false;
std::int32_t refresh = 60;
std::int32_t hpfb = -1;
std::string hud = "expand";
bool split_wide = true;
std::string border = "fill";
std::string fog = "original";
std::atomic<float> window_aspect{4.0f / 3.0f};
std::atomic<float> published_aspect{0.0f};
std::atomic<std::int32_t> published_refresh{60};
std::atomic<std::int32_t> effective_msaa{-1};

// The columns follow the fields of Preset: name, aspect, hud, split, border, refresh, draw
// distance.
const Preset presets[2] = {
    {"original", "original", "original", false, "original", 0, "original"},
    {"enhanced", "16:9", "expand", true, "fill", 60, "full"},
};

// The file loader compares these in order and by count, so a file with one pair more, fewer or
// moved does not match.
const std::pair<std::string_view, std::string_view> old_defaults[5] = {
    {"aspect", "original"}, {"window", "960x720"}, {"res_scale", "0"}, {"msaa", "0"}, {"fullscreen", "0"},
};

namespace {

constexpr std::int32_t kDefaultWidth = 1280;
constexpr std::int32_t kDefaultHeight = 720;
constexpr std::int32_t kMinimumSide = 64;
constexpr std::int32_t kMaximumSide = 16384;

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (value == word) return true;
    }
    return false;
}

// "auto", or width and height joined by a lower-case "x", each 64..16384; nothing for anything else.
std::optional<std::pair<std::int32_t, std::int32_t>> window_size_of(std::string_view value) {
    if (value == "auto") return std::pair{kDefaultWidth, kDefaultHeight};
    const size_t x = value.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    // "1280x720" splits into 1280 and 720; "1280x32" is refused, as 32 is below 64.
    const std::int32_t width = parse_decimal_int(value.substr(0, x));
    const std::int32_t height = parse_decimal_int(value.substr(x + 1));
    auto fits = [](std::int32_t side) { return side >= kMinimumSide && side <= kMaximumSide; };
    if (!fits(width) || !fits(height)) return std::nullopt;
    return std::pair{width, height};
}

const Preset* preset_named(std::string_view name) {
    for (const Preset& preset : presets) {
        if (preset.name == name) return &preset;
    }
    return nullptr;
}

// The keys that other threads see through `publish`, whose values `accepts_option` checked.
void apply_published(std::string_view key, std::string_view value) {
    // Runs under options_mutex, and publish must follow, or other threads keep the old values.
    if (key == "aspect") {
        aspect = value;
    } else if (key == "res_scale") {
        res_scale = parse_decimal_int(value);
        downsample = 1;
    } else if (key == "msaa") {
        msaa = parse_decimal_int(value);
    } else if (key == "fullscreen") {
        // Any text is accepted for this key, and all but "1" mean off.
        fullscreen = value == "1";
    } else if (key == "refresh") {
        refresh = value == "60" ? 60 : 0;
    } else if (key == "hud") {
        hud = value;
    } else if (key == "split") {
        split_wide = value == "wide";
    } else if (key == "border") {
        border = value;
    } else if (key == "fog") {
        fog = value;
    } else if (key == "preset") {
        // accepts_option has already refused unknown names, so the pointer is not null. Fog, msaa,
        // window and resolution scale keep their values.
        const Preset& preset = *preset_named(value);
        aspect = preset.aspect;
        hud = preset.hud;
        split_wide = preset.split;
        border = preset.border;
        refresh = preset.refresh;
        drawdist::set_mode(preset.draw_distance);
    }
}

} // namespace

std::int32_t shown_msaa() {
    // Loaded once, so the test and the returned count agree even if the graphics thread writes in
    // between.
    const std::int32_t effective = effective_msaa.load();
    return effective < 0 ? msaa : effective;
}

// "expand" gives 0 here just like "original"; publish tells them apart by testing for "expand"
// first.
float aspect_ratio_of(std::string_view aspect_text) {
    if (aspect_text == "16:9") return 16.0f / 9.0f;
    if (aspect_text == "21:9") return 64.0f / 27.0f; // the width that 16:9 HUD placement was made for
    return 0.0f;
}

bool Preset::matches() const {
    // The members hide the options of the same name; without the gfxopts:: prefix a member would
    // be compared with itself.
    return aspect == gfxopts::aspect && hud == gfxopts::hud && split == split_wide &&
           border == gfxopts::border && refresh == gfxopts::refresh && draw_distance == drawdist::mode_name();
}

bool accepts_option(std::string_view key, std::string_view value) {
    if (key == "window") return window_size_of(value).has_value();
    if (key == "draw_distance") return dd::is_mode_word(value);
    if (key == "dd_buffers") return dd::parse_far_mode(value);
    if (key == "aspect") return is_one_of(value, {"16:9", "21:9", "expand", "original"});
    if (key == "res_scale") {
        const std::int32_t scale = parse_decimal_int(value);
        return scale >= 0 && scale <= 16;
    }
    if (key == "msaa") {
        const std::int32_t samples = parse_decimal_int(value);
        return samples == 0 || samples == 2 || samples == 4 || samples == 8;
    }
    if (key == "fullscreen") return true;
    if (key == "refresh") return is_one_of(value, {"original", "0", "60"});
    if (key == "hud") return is_one_of(value, {"original", "16:9", "expand"});
    if (key == "split") return is_one_of(value, {"wide", "original"});
    if (key == "border") return is_one_of(value, {"original", "fill"});
    if (key == "fog") return dledit::valid_fog_mode(value);
    if (key == "preset") return preset_named(value) != nullptr;
    return false;
}

std::mutex& options_mutex() {
    // Created at first use and not recursive: code called with it held, publish included, must not
    // lock it again.
    static std::mutex mutex;
    return mutex;
}

bool apply_option(std::string_view key, std::string_view value) {
    if (!accepts_option(key, value)) return false;
    std::lock_guard lock(options_mutex());
    if (key == "window") {
        // The check above has proved that the text parses, so the optional holds a size.
        const auto [width, height] = *window_size_of(value);
        window_width = width;
        window_height = height;
        window_auto = value == "auto";
    } else if (key == "draw_distance") {
        drawdist::set_mode(value);
    } else if (key == "dd_buffers") {
        dd::set_far_mode(value);
    } else {
        // Only these keys need publish: it hands over neither the window size nor the
        // draw-distance modes.
        apply_published(key, value);
        publish();
    }
    return true;
}

void publish() {
    published_aspect.exchange(aspect == "expand" ? -1.0f : aspect_ratio_of(aspect));
    published_refresh.exchange(refresh);
    // The HUD flag needs a widened picture as well: aspect "original" with hud "expand" passes
    // false for both flags.
    const bool wide = aspect != "original";
    hud::set_flags(wide && hud != "original", wide);
    // Before :: the name hud means the namespace, as an argument the option string.
    hud::set_mode(hud, split_wide);
    dledit::set_border_fill(border == "fill");
    // A start of 0 lies outside the accepted range, so the fog edit keeps the start it has.
    dledit::set_fog_mode(fog, 0.0f);
}

std::string current_preset_name() {
    for (const Preset& preset : presets) {
        if (preset.matches()) return std::string(preset.name);
    }
    return "custom";
}

} // namespace zanth::gfxopts
