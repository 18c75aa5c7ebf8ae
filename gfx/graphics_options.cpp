#include "gfx/graphics_options.h"

#include "gfx/border_fill.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/fog_edit.h"
#include "gfx/hud_anchoring.h"
#include "host/decimal.h"

namespace zanth::gfxopts {

std::string aspect = "16:9";
std::int32_t window_width = 1280;
std::int32_t window_height = 720;
bool window_auto = true;
std::int32_t res_scale = 0;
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

const Preset presets[2] = {
    {"original", "original", "original", false, "original", 0, "original"},
    {"enhanced", "16:9", "expand", true, "fill", 60, "full"},
};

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

// "auto", or width and height joined by a lower-case "x", each 64..16384.
bool apply_window(std::string_view value) {
    if (value == "auto") {
        window_width = kDefaultWidth;
        window_height = kDefaultHeight;
        window_auto = true;
        return true;
    }
    const size_t x = value.find('x');
    if (x == std::string_view::npos) return false;
    const std::int32_t width = parse_decimal_int(value.substr(0, x));
    const std::int32_t height = parse_decimal_int(value.substr(x + 1));
    auto fits = [](std::int32_t side) { return side >= kMinimumSide && side <= kMaximumSide; };
    if (!fits(width) || !fits(height)) return false;
    window_width = width;
    window_height = height;
    window_auto = false;
    return true;
}

bool apply_preset(std::string_view name) {
    for (const Preset& preset : presets) {
        if (preset.name != name) continue;
        aspect = preset.aspect;
        hud = preset.hud;
        split_wide = preset.split;
        border = preset.border;
        refresh = preset.refresh;
        drawdist::set_mode(preset.draw_distance);
        return true;
    }
    return false;
}

// The keys that other threads see through `publish`.
bool apply_published(std::string_view key, std::string_view value) {
    if (key == "aspect") {
        if (!is_one_of(value, {"16:9", "21:9", "expand", "original"})) return false;
        aspect = value;
    } else if (key == "res_scale") {
        const std::int32_t scale = parse_decimal_int(value);
        if (scale < 0 || scale > 16) return false;
        res_scale = scale;
        downsample = 1;
    } else if (key == "msaa") {
        const std::int32_t samples = parse_decimal_int(value);
        if (!(samples == 0 || samples == 2 || samples == 4 || samples == 8)) return false;
        msaa = samples;
    } else if (key == "fullscreen") {
        fullscreen = value == "1";
    } else if (key == "refresh") {
        if (value == "original" || value == "0") {
            refresh = 0;
        } else if (value == "60") {
            refresh = 60;
        } else {
            return false;
        }
    } else if (key == "hud") {
        if (!is_one_of(value, {"original", "16:9", "expand"})) return false;
        hud = value;
    } else if (key == "split") {
        if (!is_one_of(value, {"wide", "original"})) return false;
        split_wide = value == "wide";
    } else if (key == "border") {
        if (!is_one_of(value, {"original", "fill"})) return false;
        border = value;
    } else if (key == "fog") {
        if (!dledit::valid_fog_mode(value)) return false;
        fog = value;
    } else if (key == "preset") {
        return apply_preset(value);
    } else {
        return false;
    }
    return true;
}

} // namespace

std::int32_t shown_msaa() {
    const std::int32_t effective = effective_msaa.load();
    return effective < 0 ? msaa : effective;
}

float aspect_ratio_of(std::string_view aspect_text) {
    if (aspect_text == "16:9") return 16.0f / 9.0f;
    if (aspect_text == "21:9") return 64.0f / 27.0f; // the width that 16:9 HUD placement was made for
    return 0.0f;
}

bool Preset::matches() const {
    return aspect == gfxopts::aspect && hud == gfxopts::hud && split == split_wide &&
           border == gfxopts::border && refresh == gfxopts::refresh && draw_distance == drawdist::mode_name();
}

bool apply_option(std::string_view key, std::string_view value) {
    if (key == "window") return apply_window(value);
    if (key == "draw_distance") {
        if (!dd::is_mode_word(value)) return false;
        drawdist::set_mode(value);
        return true;
    }
    if (key == "dd_buffers") {
        if (!dd::parse_far_mode(value)) return false;
        dd::set_far_mode(value);
        return true;
    }
    if (!apply_published(key, value)) return false;
    publish();
    return true;
}

void publish() {
    published_aspect.exchange(aspect == "expand" ? -1.0f : aspect_ratio_of(aspect));
    published_refresh.exchange(refresh);
    const bool wide = aspect != "original";
    hud::set_flags(wide && hud != "original", wide);
    hud::set_mode(hud, split_wide);
    dledit::set_border_fill(border == "fill");
    dledit::set_fog_mode(fog, 0.0f);
}

std::string current_preset_name() {
    for (const Preset& preset : presets) {
        if (preset.matches()) return std::string(preset.name);
    }
    return "custom";
}

} // namespace zanth::gfxopts
