// The renderer's copy of the console's fourteen video-interface registers, with what is derived from
// them: where the shown image lies in RDRAM, its size and pixel size, and whether anything is shown.
#pragma once

#include "lumara/app/float_vectors.h"

#include <cstdint>

namespace Lumara {

struct VI {
    uint32_t status = 0; // bits 0-1 pixel type (0, 1 blank, 2 16-bit, 3 32-bit), bit 3 gamma, bit 6 serrate
    uint32_t origin = 0;
    uint32_t width = 0;
    uint32_t vIntr = 0;
    uint32_t vCurrent = 0; // bit 0: odd field
    uint32_t burst = 0;
    uint32_t vSync = 0;
    uint32_t hSync = 0;
    uint32_t leap = 0;
    uint32_t hStart = 0; // bits 0-9 end, 16-25 start
    uint32_t vStart = 0; // the same, in half lines
    uint32_t vBurst = 0;
    uint32_t xScale = 0; // bits 0-11 scale (2.10), 16-27 offset
    uint32_t yScale = 0;

    struct Size {
        uint32_t width = 0;
        uint32_t height = 0;
        bool operator==(const Size&) const = default;
    };

    // Something is shown: a pixel type, a horizontal start and both scale fields (a zero scale field
    // would make the image infinitely large, so it shows nothing).
    bool visible() const;
    // 2 for 16-bit and 3 for 32-bit pixels, 0 for the blank types.
    uint8_t pixelSizeCode() const;
    // Where the image starts: the origin less one line, two for an odd serrated field; the origin
    // itself when it is smaller than that.
    uint32_t framebufferAddress() const;
    // The shown size, its height rounded to a multiple of 4; (0, 0) when either side is 0 or a
    // scale field is 0.
    Size screenSize() const;
    // 1024 / the 2.10 scale field: framebuffer pixels per scanned pixel; 0 for a zero field.
    float xScaleFactor() const;
    float yScaleFactor() const;
    // The offset fields (bits 16-27) as fractions of a pixel.
    float xOffset() const;
    float yOffset() const;
    float gamma() const;
    bool sameDisplayMode(const VI& other) const;
    bool differs(const VI& other) const;
    // The part of the screen the image covers, and the part kept when it is drawn, as (x, y, width,
    // height) in units of the screen size: the whole screen for both.
    float4 viewRect() const { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    float4 cropRect() const { return {0.0f, 0.0f, 1.0f, 1.0f}; }
};

static_assert(sizeof(VI) == 56);

} // namespace Lumara
