// What a draw call samples in one of its texture slots, recorded at the end of a frame and resolved
// into the shaders' tile records when the frame is drawn (72 bytes).
#pragma once

#include "lumara/frame/fixed_rect.h"
#include "lumara/frame/load_operation.h"

#include <cstdint>

namespace Lumara {

struct DrawCallTile {
    TileDescriptor tile;
    uint64_t texture = 0; // tile-copy id when sampling a framebuffer, else the texture hash; 0 none
    uint16_t sampledWidth = 0;
    uint16_t sampledHeight = 0;
    uint16_t lineWidth = 0; // texels per TMEM line
    uint32_t tlut = 0;      // the other mode's TLUT bits
    FixedRect sampleRect;
    uint8_t fromFramebufferRegion = 0; // the TMEM region came from a framebuffer
    uint8_t fromTileCopy = 0;
    uint16_t tileCopyWidth = 0;
    uint16_t tileCopyHeight = 0;
    uint8_t reinterpret = 0;
    uint8_t tileCopySiz = 0;
    uint8_t tileCopyFmt = 0;
    uint8_t exceedsTMEM = 0;
    uint8_t valid = 0;
};

static_assert(sizeof(DrawCallTile) == 72);

} // namespace Lumara
