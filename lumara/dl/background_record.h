// The 40-byte background record of the two-dimensional microcodes' BG_COPY and BG_1CYC commands, and
// what both forms share: reading it from RDRAM, loading the whole image's texture setup and the
// whole-image path that draws a replaced or framebuffer-held background at once.
#pragma once

#include <cstdint>
#include <optional>

namespace Lumara {

class State;

struct BackgroundRecord {
    uint16_t imageX = 0; // in the image, 5 fraction bits
    uint16_t imageW = 0; // 2 fraction bits
    int16_t frameX = 0;  // on screen, quarter pixels
    uint16_t frameW = 0;
    uint16_t imageY = 0;
    uint16_t imageH = 0;
    int16_t frameY = 0;
    uint16_t frameH = 0;
    uint32_t imagePtr = 0; // segmented
    uint16_t imageLoad = 0;
    uint8_t imageFmt = 0;
    uint8_t imageSiz = 0;
    uint16_t imagePal = 0;
    uint16_t imageFlip = 0;
    uint16_t tmemW = 0; // the scaled form's horizontal scale
    uint16_t tmemH = 0; // the copy form's strip height (2 fraction bits); the scaled form's vertical scale
    int32_t imageYorig = 0;

    static constexpr uint32_t Size = 40;
};

// The record at the RDRAM offset, read in the console's byte order; empty when it leaves RDRAM or its
// image has no width or height.
std::optional<BackgroundRecord> readBackgroundRecord(const State& state, uint32_t offset);

// The texture image and tiles 7 (loads) and 0 (drawing) for the whole image in its own format.
void setWholeBackgroundImage(State& state, const BackgroundRecord& bg);

// With the enhancement configuration's fast path on: opens the background's draw-call group, keyed by
// its texture hash, and answers whether the whole image can be drawn at once (the texture cache
// replaces it, or GPU copies serve the framebuffer it lies in). hash: the digest, 0 when none. Needs
// the whole image's setup in place.
bool beginWholeBackground(State& state, const BackgroundRecord& bg, uint64_t& hash);

} // namespace Lumara
