// Window and display queries for the game window and the first-run window.
#pragma once

struct SDL_Window;

namespace zanth::platform {

// True without a window; else whether it is shown and not minimised.
bool window_visible(SDL_Window* window);

// Diagonal DPI of display 0 over 96 when SDL reports a DPI in 48..960, else 1.0.
float display_scale();

// Scales a window size by `display_scale` and fits it into 90 % of display 0's usable
// area; leaves it alone at a scale of exactly 1.0.
void default_window_size(int& width, int& height);

// The arithmetic of `default_window_size`: usable sides of 0 or less mean "unknown".
void fit_window_size(float scale, int usable_width, int usable_height, int& width, int& height);

} // namespace zanth::platform
