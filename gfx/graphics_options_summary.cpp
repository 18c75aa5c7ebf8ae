// One-line texts of the graphics options for the start-up line, the renderer context's log and
// the control console.
#include "gfx/graphics_options.h"

#include "gfx/border_fill.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/fog_edit.h"
#include "gfx/hud_anchoring.h"

#include <cstdio>

namespace zanth::gfxopts {

// Holds the options lock until the text is built, because the c_str pointers reach into shared
// strings that a writer could otherwise change or free during the formatting.
std::string summary() {
    std::lock_guard lock(options_mutex());
    // A text longer than 399 characters is cut there by snprintf and still ends in a null.
    char line[400];
    std::snprintf(
        line, sizeof line,
        "aspect=%s window=%dx%d%s res_scale=%d downsample=%d msaa=%d fullscreen=%d refresh=%d hpfb=%d "
        "hud=%s split=%s border=%s draw_distance=%s dd_buffers=%s fog=%s preset=%s",
        aspect.c_str(), window_width, window_height, window_auto ? "(auto)" : "", res_scale, downsample, msaa,
        fullscreen ? 1 : 0, refresh, hpfb, hud.c_str(), split_wide ? "wide" : "original", border.c_str(),
        drawdist::mode_name().c_str(), dd::far_mode_name(), fog.c_str(), current_preset_name().c_str());
    return line;
}

// Takes no options lock: the aspect is a published atomic and the rest is asked of the border, fog
// and HUD code, so the text can differ from the chosen options in summary().
std::string live_summary() {
    char line[120];
    std::snprintf(line, sizeof line, "live: crop=%d fog=%s hud=%d aspect=%.3f",
                  dledit::border_is_fill() ? 1 : 0, dledit::fog_mode_name(), hud::is_on() ? 1 : 0,
                  static_cast<double>(published_aspect.load()));
    return line;
}

} // namespace zanth::gfxopts
