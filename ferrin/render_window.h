// The platform window a swap chain presents to.
#pragma once

#include <cstdint>

namespace ferrin {

// On Linux the X11 window id; the Vulkan back end opens its own display connection to reach it.
// 0 means no window.
struct RenderWindow {
    std::uint64_t window = 0;
};

} // namespace ferrin
