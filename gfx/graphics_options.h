// The host's graphics options: aspect, window size, resolution scale, multisampling, fullscreen,
// frame rate, HUD placement, split view, border, fog and (through the draw-distance settings) the
// two draw-distance modes. One set per process, kept in "graphics.cfg" in the settings folder,
// overridden by the command line and changed by the settings menu. The variables are written on
// the main thread only; what other threads read is handed over through atomics by `publish`.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace zanth::gfxopts {

extern std::string aspect;         // "original", "16:9", "21:9" or "expand"
extern std::int32_t window_width;  // pixels
extern std::int32_t window_height; // pixels
extern bool window_auto;           // the size is scaled to the display and fitted to it
extern std::int32_t res_scale;     // 0..16; 0 scales to the window
extern std::int32_t downsample;    // handed to the renderer with res_scale
extern std::int32_t msaa;          // 0, 2, 4 or 8
extern bool fullscreen;
extern std::int32_t refresh;                // 0: the game's own rate; 60: sixty frames per second
extern std::int32_t hpfb;                   // shown by the summary only
extern std::string hud;                     // "original", "16:9" or "expand"
extern bool split_wide;                     // split view: "wide" or "original"
extern std::string border;                  // "original" or "fill"
extern std::string fog;                     // "original", "soft" or "off"
extern std::atomic<float> window_aspect;    // width / height of the game window
extern std::atomic<float> published_aspect; // from `aspect`: a ratio, 0 for the original, -1 to expand
extern std::atomic<std::int32_t> published_refresh; // `refresh` for the graphics thread
// The sample count the renderer gives for `msaa` (0 without multisampling), written by the graphics
// thread; -1 until the renderer is up. A device that cannot give the chosen count gives fewer.
extern std::atomic<std::int32_t> effective_msaa;

// What the menu shows of `msaa`: the count in effect once the renderer is up.
std::int32_t shown_msaa();

// The width-to-height ratio of an aspect text: 16/9, 64/27 for "21:9", else 0.
float aspect_ratio_of(std::string_view aspect_text);

// A named set of the six options a preset decides.
struct Preset {
    std::string_view name;
    std::string_view aspect;
    std::string_view hud;
    bool split;
    std::string_view border;
    std::int32_t refresh;
    std::string_view draw_distance;

    // Whether the current options equal this row.
    bool matches() const;
};

// "original" and "enhanced", in that order; the built-in defaults equal "enhanced".
extern const Preset presets[2];

// The pairs of a file written by an earlier version with its defaults.
extern const std::pair<std::string_view, std::string_view> old_defaults[5];

// Whether apply_option would take the option; changes nothing, so values can be checked before
// the settings folder exists.
bool accepts_option(std::string_view key, std::string_view value);
// Applies one option; false (and nothing changed) for an unknown key or a rejected value.
bool apply_option(std::string_view key, std::string_view value);
// Held while an option changes and while the summary reads the options: the menu changes them on its
// own thread while the control console asks for the summary on the main thread.
std::mutex& options_mutex();

// Hands what other threads read to them: the published aspect and refresh, the HUD flags, the
// border fill and the fog mode.
void publish();

// Reads the file (migrating one written by an earlier version), applies it and publishes;
// writes the file when it is missing or from an earlier version. Called once at start-up.
// False when a file stands there that cannot be read as settings text: it is left as it is, and
// start-up does not save over it either, since it may hold the player's choices.
bool load(const std::filesystem::path& path);
// Writes the file through "<path>.tmp" and a rename; a file that `load` could not read is first kept
// under a backup name. False (with one line on standard error) when that failed; the previous file
// then stays as it was.
bool save(const std::filesystem::path& path);

// "original" or "enhanced" when the options equal that preset, else "custom".
std::string current_preset_name();
// One line of every option.
std::string summary();
// The values in force in the graphics code: "live: crop=%d fog=%s hud=%d aspect=%.3f".
std::string live_summary();

} // namespace zanth::gfxopts
