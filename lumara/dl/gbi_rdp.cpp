// The rasteriser commands of every command table, in the display-list form (0xE4 to 0xFF) and in the
// raw form of RDP command lists (the same commands 0xC0 lower, plus the edge-coefficient triangles).
// The raw texture rectangle is one 128-bit command; the display-list form spreads it over three.
#include "lumara/dl/gbi.h"
#include "lumara/dl/gbi_background_object.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/gbi_shared_handlers.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

namespace {

// The twelve-bit rectangle corners: the upper left in w1, the lower right in w0.
struct RectCorners {
    // Unsigned values from 0 to 4095, in the RDP's fixed-point format with two fraction bits, so
    // 0x140 is pixel 80.
    int32_t ulx, uly, lrx, lry;
};

RectCorners rectCorners(const DisplayList& c) {
    // For example, w1 = 0x00140028 gives ulx 0x140 and uly 0x028. Bits 24 and up hold the opcode
    // in w0 and the tile in w1 and stay out of the corners.
    return {static_cast<int32_t>(gbiField(c.w1, 12, 12)), static_cast<int32_t>(gbiField(c.w1, 0, 12)),
            static_cast<int32_t>(gbiField(c.w0, 12, 12)), static_cast<int32_t>(gbiField(c.w0, 0, 12))};
}

void texRect(State* state, const DisplayList& c, uint32_t st, uint32_t deltas, bool flip) {
    const RectCorners r = rectCorners(c);
    // The start coordinates and the deltas are signed halves, so st = 0x0020FFE0 means s = 32 and
    // t = -32. Without the casts to int16_t the negative ones would arrive as large positive
    // numbers.
    state->rdp->texRect(r.ulx, r.uly, r.lrx, r.lry, static_cast<uint8_t>(gbiField(c.w1, 24, 3)),
                        static_cast<int16_t>(gbiField(st, 16, 16)), static_cast<int16_t>(gbiField(st, 0, 16)),
                        static_cast<int16_t>(gbiField(deltas, 16, 16)),
                        static_cast<int16_t>(gbiField(deltas, 0, 16)), flip);
}

void texRectGBI(State* state, DisplayList** cursor, bool flip) {
    const DisplayList& c = gbiCommand(cursor);
    // The two commands that follow serve as plain data carriers: their w1 words hold the
    // coordinates and the deltas, and their w0 words are not looked at.
    const uint32_t st = gbiCommand(cursor, 1).w1;
    const uint32_t deltas = gbiCommand(cursor, 2).w1;
    texRect(state, c, st, deltas, flip);
    // Must come after the reads above, which count from the first command. The cursor ends on the
    // third command, so the walk's own step leaves the whole rectangle behind.
    gbiConsume(cursor, 2);
}

// The raw form carries s, t and the deltas in its own second half.
void texRectRaw(State* state, DisplayList** cursor, bool flip) {
    const DisplayList& c = gbiCommand(cursor);
    // The second 64 bits are read as if they were a command, with the coordinates in w0 and the
    // deltas in w1. The cursor stays on the first half.
    const DisplayList& half = gbiCommand(cursor, 1);
    texRect(state, c, half.w0, half.w1, flip);
}

// Table slots take a function of state and cursor alone, so each value of flip needs a wrapper of
// its own.
void texRectFlipGBI(State* state, DisplayList** cursor) {
    texRectGBI(state, cursor, true);
}
void texRectRawForm(State* state, DisplayList** cursor) {
    texRectRaw(state, cursor, false);
}
void texRectFlipRawForm(State* state, DisplayList** cursor) {
    texRectRaw(state, cursor, true);
}

void fullSync(State* state, DisplayList**) {
    // The interrupt tells the game that the RDP has finished, so it is raised after the sync and
    // not before.
    state->fullSync();
    state->dpInterrupt();
}

void setKeyGB(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    // Green fills the first three arguments and blue the last three, each as centre, scale and
    // width. The twelve-bit widths come from w0, the byte-sized centres and scales from w1.
    state->rdp->setKeyGB(
        static_cast<uint8_t>(gbiField(c.w1, 24, 8)), static_cast<uint8_t>(gbiField(c.w1, 16, 8)),
        static_cast<uint16_t>(gbiField(c.w0, 12, 12)), static_cast<uint8_t>(gbiField(c.w1, 8, 8)),
        static_cast<uint8_t>(gbiField(c.w1, 0, 8)), static_cast<uint16_t>(gbiField(c.w0, 0, 12)));
}

void setKeyR(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    // Red needs one word: the centre in bits 8 to 15, the scale in bits 0 to 7 and the twelve-bit
    // width from bit 16 up.
    state->rdp->setKeyR(static_cast<uint8_t>(gbiField(c.w1, 8, 8)),
                        static_cast<uint8_t>(gbiField(c.w1, 0, 8)),
                        static_cast<uint16_t>(gbiField(c.w1, 16, 12)));
}

void setConvert(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    const auto k = [](uint32_t value) { return static_cast<int32_t>(value); };
    // Six nine-bit coefficients are packed back to back across both words. The third one straddles
    // them, with its upper four bits at the bottom of w0 and its lower five at the top of w1: 0xA
    // and 0x03 give 0x143. No sign is extended here, so each value passed on lies between 0 and
    // 511.
    state->rdp->setConvert(k(gbiField(c.w0, 13, 9)), k(gbiField(c.w0, 4, 9)),
                           k((gbiField(c.w0, 0, 4) << 5) | gbiField(c.w1, 27, 5)), k(gbiField(c.w1, 18, 9)),
                           k(gbiField(c.w1, 9, 9)), k(gbiField(c.w1, 0, 9)));
}

void setScissor(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    // Here the upper left corner is in w0 and the lower right in w1, the opposite of the rectangle
    // commands, so rectCorners cannot be used.
    state->rdp->setScissor(static_cast<uint8_t>(gbiField(c.w1, 24, 2)), gbiField(c.w0, 12, 12),
                           gbiField(c.w0, 0, 12), gbiField(c.w1, 12, 12), gbiField(c.w1, 0, 12));
}

void setPrimDepth(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    // The depth is the upper half of w1 and its delta the lower half.
    state->rdp->setPrimDepth(static_cast<uint16_t>(gbiField(c.w1, 16, 16)),
                             static_cast<uint16_t>(gbiField(c.w1, 0, 16)));
}

void setOtherModeRDP(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    // The mask takes the opcode out of w0, leaving the 24 mode bits; w1 goes on whole.
    state->rdp->setOtherMode(gbiField(c.w0, 0, 24), c.w1);
}

// The tile commands share one layout: tile and the lower right in w1, the upper left in w0.
struct TileCoordinates {
    // Three bits, so a tile is 0 to 7.
    uint8_t tile;
    uint16_t uls, ult, lrs, lrt;
};

TileCoordinates tileCoordinates(const DisplayList& c) {
    // A w1 of 0x0707C07C gives tile 7 with lrs and lrt both 0x07C. The values are passed on raw,
    // since their meaning depends on the command.
    return {static_cast<uint8_t>(gbiField(c.w1, 24, 3)), static_cast<uint16_t>(gbiField(c.w0, 12, 12)),
            static_cast<uint16_t>(gbiField(c.w0, 0, 12)), static_cast<uint16_t>(gbiField(c.w1, 12, 12)),
            static_cast<uint16_t>(gbiField(c.w1, 0, 12))};
}

void loadTLUT(State* state, DisplayList** cursor) {
    const TileCoordinates t = tileCoordinates(gbiCommand(cursor));
    state->rdp->loadTLUT(t.tile, t.uls, t.ult, t.lrs, t.lrt);
}

void setTileSize(State* state, DisplayList** cursor) {
    const TileCoordinates t = tileCoordinates(gbiCommand(cursor));
    state->rdp->setTileSize(t.tile, t.uls, t.ult, t.lrs, t.lrt);
}

void loadBlock(State* state, DisplayList** cursor) {
    const TileCoordinates t = tileCoordinates(gbiCommand(cursor));
    // A block load has no lower right corner: in the RDP's format lrs is the last texel and lrt
    // carries the per-line step known as dxt.
    state->rdp->loadBlock(t.tile, t.uls, t.ult, t.lrs, t.lrt);
}

void loadTile(State* state, DisplayList** cursor) {
    const TileCoordinates t = tileCoordinates(gbiCommand(cursor));
    state->rdp->loadTile(t.tile, t.uls, t.ult, t.lrs, t.lrt);
}

void setTile(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    const auto byte = [](uint32_t value) { return static_cast<uint8_t>(value); };
    // The arguments do not follow the order of the bits. In w1 the three T fields lie above the
    // three S fields, while setTile takes them in pairs, T before S: the wrap modes, then the
    // masks, then the shifts. Swapping a pair would still compile and would exchange the two axes.
    state->rdp->setTile(byte(gbiField(c.w1, 24, 3)), byte(gbiField(c.w0, 21, 3)), byte(gbiField(c.w0, 19, 2)),
                        static_cast<uint16_t>(gbiField(c.w0, 9, 9)),
                        static_cast<uint16_t>(gbiField(c.w0, 0, 9)), byte(gbiField(c.w1, 20, 4)),
                        byte(gbiField(c.w1, 18, 2)), byte(gbiField(c.w1, 8, 2)), byte(gbiField(c.w1, 14, 4)),
                        byte(gbiField(c.w1, 4, 4)), byte(gbiField(c.w1, 10, 4)), byte(gbiField(c.w1, 0, 4)));
}

void fillRect(State* state, DisplayList** cursor) {
    const RectCorners r = rectCorners(gbiCommand(cursor));
    // Shares the corner layout of the texture rectangles; the bits of w1 above the corners are
    // ignored.
    state->rdp->fillRect(r.ulx, r.uly, r.lrx, r.lry);
}

void setFillColor(State* state, DisplayList** cursor) {
    // Passed on undivided, because its meaning depends on the colour image: two 16-bit pixels or
    // one 32-bit pixel.
    state->rdp->setFillColor(gbiCommand(cursor).w1);
}
void setFogColor(State* state, DisplayList** cursor) {
    state->rdp->setFogColor(gbiCommand(cursor).w1);
}
void setBlendColor(State* state, DisplayList** cursor) {
    state->rdp->setBlendColor(gbiCommand(cursor).w1);
}
void setEnvColor(State* state, DisplayList** cursor) {
    state->rdp->setEnvColor(gbiCommand(cursor).w1);
}

void setPrimColor(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    // Beside the colour in w1, w0 carries the level-of-detail fraction in its low byte and the
    // minimum level in the five bits above it.
    state->rdp->setPrimColor(static_cast<uint8_t>(gbiField(c.w0, 0, 8)),
                             static_cast<uint8_t>(gbiField(c.w0, 8, 5)), c.w1);
}

void setCombine(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    // The words are swapped, with w1 on top, and w0 keeps its opcode in bits 24 to 31 of the
    // result. Widening w1 first is needed, as shifting a 32-bit value by 32 is undefined.
    state->rdp->setCombine((uint64_t{c.w1} << 32) | c.w0);
}

// An image command's fields: format, texel size, width minus one, address.
struct ImageFields {
    uint8_t fmt, siz;
    uint16_t width;
};

ImageFields imageFields(const DisplayList& c) {
    // The stored width is one less than the real one: 319 becomes 320, and the largest, 0xFFF,
    // becomes 4096, which still fits uint16_t.
    return {static_cast<uint8_t>(gbiField(c.w0, 21, 3)), static_cast<uint8_t>(gbiField(c.w0, 19, 2)),
            static_cast<uint16_t>(gbiField(c.w0, 0, 12) + 1)};
}

void setTextureImageRDP(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    const ImageFields f = imageFields(c);
    // The address goes to the RDP exactly as it stands in the command; setTextureImageRSP hands
    // the same fields to the RSP instead.
    state->rdp->setTextureImage(f.fmt, f.siz, f.width, c.w1);
}

void setDepthImageRDP(State* state, DisplayList** cursor) {
    state->rdp->setDepthImage(gbiCommand(cursor).w1);
}

void setColorImageRDP(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    const ImageFields f = imageFields(c);
    state->rdp->setColorImage(f.fmt, f.siz, f.width, c.w1);
}

void setTextureImageRSP(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    const ImageFields f = imageFields(c);
    state->rsp->setTextureImage(f.fmt, f.siz, f.width, c.w1);
}

void setDepthImageRSP(State* state, DisplayList** cursor) {
    state->rsp->setDepthImage(gbiCommand(cursor).w1);
}

void setColorImageRSP(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    const ImageFields f = imageFields(c);
    state->rsp->setColorImage(f.fmt, f.siz, f.width, c.w1);
}

} // namespace

void gbiTexRect(State* state, DisplayList** cursor) {
    texRectGBI(state, cursor, false);
}

void gbiInstallRDPHandlers(GBI& table, bool gbiForm) {
    // Opcodes of the display-list form; the raw form has them 0xC0 lower.
    const uint32_t base = gbiForm ? 0 : 0xC0;
    // Lets both forms share one list of opcodes: 0xE4 lands in slot 0xE4 for display lists and in
    // slot 0x24 for raw lists, and 0xFF lands in 0x3F.
    auto set = [&](uint32_t opcode, GBIFunction handler) { table.handlers[opcode - base] = handler; };
    table.handlers[0x00] = gbiNoOp;
    set(0xE4, gbiForm ? gbiTexRect : texRectRawForm);
    set(0xE5, gbiForm ? texRectFlipGBI : texRectFlipRawForm);
    set(0xE6, gbiNoOp);
    set(0xE7, gbiNoOp);
    set(0xE8, gbiNoOp);
    set(0xE9, fullSync);
    set(0xEA, setKeyGB);
    set(0xEB, setKeyR);
    set(0xEC, setConvert);
    set(0xED, setScissor);
    set(0xEE, setPrimDepth);
    set(0xEF, setOtherModeRDP);
    set(0xF0, loadTLUT);
    set(0xF2, setTileSize);
    set(0xF3, loadBlock);
    set(0xF4, loadTile);
    set(0xF5, setTile);
    set(0xF6, fillRect);
    set(0xF7, setFillColor);
    set(0xF8, setFogColor);
    set(0xF9, setBlendColor);
    set(0xFA, setPrimColor);
    set(0xFB, setEnvColor);
    set(0xFC, setCombine);
    set(0xFD, setTextureImageRDP);
    set(0xFE, setDepthImageRDP);
    set(0xFF, setColorImageRDP);
    // Limited to raw lists, because in display lists these low opcodes belong to the microcode.
    // The low three bits of a raw triangle opcode select shade, texture and depth coefficients,
    // and the eight combinations share one handler.
    if (!gbiForm) {
        for (uint32_t opcode = 0x08; opcode <= 0x0F; opcode++) table.handlers[opcode] = gbiRawTriangle;
    }
}

void gbiInstallSegmentedImageHandlers(GBI& table) {
    // Overwrites the direct RDP versions in these three slots, so it must run after
    // gbiInstallRDPHandlers. In the reverse order the image addresses would bypass the RSP.
    table.handlers[0xFD] = setTextureImageRSP;
    table.handlers[0xFE] = setDepthImageRSP;
    table.handlers[0xFF] = setColorImageRSP;
}

} // namespace Lumara
