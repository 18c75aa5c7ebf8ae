// Which TMEM ranges were loaded from framebuffer memory, and the rectangles of framebuffers such
// loads read: what lets a draw sample a GPU copy of the framebuffer instead of stale RDRAM bytes.
#pragma once

#include "lumara/frame/framebuffer_operation.h"

#include <cstdint>

namespace Lumara {

// A TMEM range (64-bit words; the upper half starts at 256) filled from a framebuffer.
struct TMEMRegion {
    uint32_t tmemStart = 0;
    uint32_t tmemEnd = 0;
    FramebufferTile tile; // only its address when the load was not a rectangle of the framebuffer
    uint64_t tileCopyId = 0;
    bool mark = false; // the load overlapped the rows the framebuffer was drawn with
};

// What a sampled tile finds in TMEM.
struct TMEMRegionAnswer {
    uint64_t tileCopyId = 0;
    uint32_t width = 0; // texels, scaled to the request's pixel size
    uint32_t lineWidth = 0;
    uint32_t height = 0; // 0: no tile copy serves the request
    uint8_t siz = 0;
    uint8_t fmt = 0;
    bool reinterpret = false;
    bool fromFramebuffer = false; // some region it overlaps was loaded over drawn rows
};

} // namespace Lumara
