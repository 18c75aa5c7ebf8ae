// The framebuffer work that runs around the drawing of a framebuffer pair: bringing the CPU's writes
// of a framebuffer to the GPU, copying a rectangle of a framebuffer for a draw to sample, and
// reinterpreting such a copy in another pixel size or format. The display-list side records these;
// the framebuffer manager prepares and records their GPU work.
#pragma once

#include <cstdint>

namespace Lumara {

// A rectangle of a framebuffer loaded as a texture (32 bytes, hashed as a whole).
struct FramebufferTile {
    uint32_t address = 0; // of the framebuffer
    uint8_t siz = 0;
    uint8_t fmt = 0;
    uint8_t padding[2] = {}; // always zero, so that equal tiles hash equally
    uint32_t left = 0;       // pixels of the framebuffer; right and bottom exclusive
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    uint32_t lineWidth = 0;     // texels per loaded line
    uint32_t ditherPattern = 0; // the dominant dither mode of the source

    bool isValid() const { return left < right && top < bottom; }
    // XXH3-64 of the 32 bytes: the key of a framebuffer's tile copies.
    uint64_t hash() const;
};

static_assert(sizeof(FramebufferTile) == 32);

struct FramebufferOperation {
    enum Kind : uint32_t { WriteChanges = 1, CreateTileCopy = 2, ReinterpretTile = 3 };

    struct WriteChangesOperands {
        uint32_t address = 0;
        uint64_t scratchTextureId = 0;
    };

    struct CreateTileCopyOperands {
        uint32_t address = 0; // of the tile
        uint64_t tileCopyId = 0;
        FramebufferTile tile;
    };

    struct ReinterpretTileOperands {
        uint64_t sourceTileCopyId = 0;
        uint8_t sourceSiz = 0;
        uint8_t sourceFmt = 0;
        uint64_t destinationTileCopyId = 0;
        uint8_t destinationSiz = 0;
        uint8_t destinationFmt = 0;
        uint8_t ulScaleS = 0;
        uint8_t ulScaleT = 0;
        uint32_t texelShift[2] = {}; // S, T
        uint32_t texelMask[2] = {};  // S, T
        uint64_t tlutHash = 0;       // 0: none
        uint32_t tlutType = 0;       // the draw's other-mode high bits 14 and 15
        uint8_t palette = 0;         // which 16 entries 4-bit texels index
    };

    uint32_t kind = 0;
    // The operands of the kind; the others are unused.
    WriteChangesOperands writeChanges;
    CreateTileCopyOperands createTileCopy;
    ReinterpretTileOperands reinterpretTile;
};

} // namespace Lumara
