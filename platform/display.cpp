/*
 * Asks SDL about window state and display 0, and turns its DPI into a window size.
 * default_window_size only gathers the values; fit_window_size does the arithmetic without calling
 * SDL.
 */
#include "platform/display.h"

#include <SDL.h>

#include <algorithm>

namespace zanth::platform {

bool window_visible(SDL_Window* window) {
    if (!window) return true;
    const Uint32 flags = SDL_GetWindowFlags(window);
    return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

float display_scale() {
    float diagonal = 0.0f;
    if (SDL_GetDisplayDPI(0, &diagonal, nullptr, nullptr) == 0 && diagonal >= 48.0f && diagonal <= 960.0f) {
        return diagonal / 96.0f;
    }
    return 1.0f;
}

void default_window_size(int& width, int& height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
    fit_window_size(display_scale(), usable.w, usable.h, width, height);
}

void fit_window_size(float scale, int usable_width, int usable_height, int& width, int& height) {
    if (scale == 1.0f) return;
    double w = static_cast<double>(scale) * width;
    double h = static_cast<double>(scale) * height;
    if (usable_width > 0 && usable_height > 0) {
        // At scale 2, 1280x720 becomes 2560x1440; with 1920x1080 usable, the factor is min(1,
        // 0.675, 0.675) and the result 1728x972. One factor for both sides keeps the aspect ratio,
        // and the 1.0 keeps it from enlarging.
        const double fit = std::min({1.0, 0.9 * usable_width / w, 0.9 * usable_height / h});
        w *= fit;
        h *= fit;
    }
    width = std::max(64, static_cast<int>(w + 0.5));
    height = std::max(64, static_cast<int>(h + 0.5));
}

} // namespace zanth::platform
