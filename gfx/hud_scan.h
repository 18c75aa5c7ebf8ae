// The HUD pre-scan: before the renderer interprets a graphics task, its display list is walked for the
// overlay's rectangles (grouped into candidates) and for two side-by-side views, and every candidate is
// given the edge or centre it belongs to. Pure functions of console RAM and rectangle boxes.
#pragma once

#include <cstdint>
#include <vector>

namespace zanth::hud {

// The game's screen, in the pixels its HUD rectangles are placed in.
inline constexpr float screen_width = 320.0f;
inline constexpr float screen_height = 240.0f;

enum Anchor : std::uint8_t { anchor_centre = 0, anchor_left = 1, anchor_right = 2 };

// "centre", "left" or "right".
const char* anchor_name(std::uint8_t anchor);

// One overlay candidate of a task: the rectangle command that opened it, and where it goes.
struct ScanRecord {
    std::uint32_t w0 = 0;
    std::uint32_t w1 = 0;
    std::uint8_t anchor = anchor_centre;
    std::int32_t origin = -1; // in 1/1024 of the wide screen; -1: none
    float x0 = 0;             // the box (the whole group's with two views), pixels
    float x1 = 0;
};

inline constexpr std::uint32_t scan_max_commands = 200'000;
inline constexpr std::size_t scan_max_depth = 18;

// The anchor of a box on a `width` x `height` screen: the lowest 22 % stays centred, else by the
// box's middle third.
std::uint8_t classify(float x0, float x1, float y0, float width, float height);

// The origin of a box within one view of a two-view screen `width` wide, with its anchor; -1 for a
// box that crosses the middle.
std::int32_t split_origin(float x0, float x1, float y0, float width, std::uint8_t& anchor);

// Left 0, right 1024, centre -1.
std::int32_t origin_of(std::uint8_t anchor);

// Walks the task at `display_list` in console RAM (`rdram` stands for physical address 0). With
// `records`, fills it with the task's overlay candidates; `two_views` tells whether a left and a right
// view were both set up. True when the walk met a texture rectangle across the screen (an overlay
// image: nothing of the task is to be anchored).
bool scan_task(const std::uint8_t* rdram, std::uint32_t display_list, std::vector<ScanRecord>* records,
               bool& two_views);

} // namespace zanth::hud
