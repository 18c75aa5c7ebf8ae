/*
 * Turns an aspect into a widening factor: 16:9 gives 1.333, while 5:4 is raised to 1.
 */
#include "gfx/width_factor.h"

#include "gfx/graphics_options.h"

#include <algorithm>

namespace zanth::widescreen {

float width_factor() {
    float aspect = gfxopts::published_aspect.load();
    if (aspect < 0.0f) aspect = gfxopts::window_aspect.load();
    return std::max(aspect / (4.0f / 3.0f), 1.0f);
}

} // namespace zanth::widescreen
