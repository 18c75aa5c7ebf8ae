/*
 * Takes a background from RDRAM to the point of drawing, in the order its callers need: the record
 * is read and checked, the image is set up on tiles 7 and 0, and the draw-call group is opened
 * while the one-draw path is tested. That test asks about tile 7, so the setup has to come first.
 * Nothing is kept here between the steps except the record the caller passes on.
 */
#include "lumara/dl/background_record.h"

#include "lumara/app/enhancement_configuration.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "runtime/guest_memory.h"

namespace Lumara {

std::optional<BackgroundRecord> readBackgroundRecord(const State& state, uint32_t offset) {
    // Widened to 64 bits so that an offset near the top of the 32-bit range cannot wrap round and
    // pass the check.
    if (uint64_t{offset} + BackgroundRecord::Size > state.rdramSize) {
        return std::nullopt;
    }
    const uint8_t* rdram = state.rdram;
    const uint64_t a = 0x80000000u | offset;
    BackgroundRecord bg;
    bg.imageX = vexil::guest::read_u16(rdram, a + 0);
    bg.imageW = vexil::guest::read_u16(rdram, a + 2);
    bg.frameX = vexil::guest::read_s16(rdram, a + 4);
    bg.frameW = vexil::guest::read_u16(rdram, a + 6);
    bg.imageY = vexil::guest::read_u16(rdram, a + 8);
    bg.imageH = vexil::guest::read_u16(rdram, a + 10);
    bg.frameY = vexil::guest::read_s16(rdram, a + 12);
    bg.frameH = vexil::guest::read_u16(rdram, a + 14);
    bg.imagePtr = vexil::guest::read_u32(rdram, a + 16);
    bg.imageLoad = vexil::guest::read_u16(rdram, a + 20);
    bg.imageFmt = vexil::guest::read_u8(rdram, a + 22);
    bg.imageSiz = vexil::guest::read_u8(rdram, a + 23);
    bg.imagePal = vexil::guest::read_u16(rdram, a + 24);
    bg.imageFlip = vexil::guest::read_u16(rdram, a + 26);
    bg.tmemW = vexil::guest::read_u16(rdram, a + 28);
    bg.tmemH = vexil::guest::read_u16(rdram, a + 30);
    bg.imageYorig = vexil::guest::read_s32(rdram, a + 32);
    // Every strip and wrap divides by the image's extent.
    if (bg.imageW == 0 || bg.imageH == 0 || bg.imageSiz > 3) {
        return std::nullopt;
    }
    return bg;
}

void setWholeBackgroundImage(State& state, const BackgroundRecord& bg) {
    state.rsp->setTextureImage(bg.imageFmt, bg.imageSiz, static_cast<uint16_t>(bg.imageW >> 2), bg.imagePtr);
    // 64-bit words of one image line.
    const uint16_t line = static_cast<uint16_t>(bg.imageW >> (bg.imageSiz + 1 + (bg.imageSiz != 3 ? 1 : 0)));
    const uint8_t palette = static_cast<uint8_t>(bg.imagePal & 0xFF);
    // Both tiles get the same layout at TMEM word 0, so what is loaded through tile 7 is what tile
    // 0 draws.
    for (uint8_t tile : {uint8_t{7}, uint8_t{0}}) {
        state.rdp->setTile(tile, bg.imageFmt, bg.imageSiz, line, 0, palette, 0, 0, 0, 0, 0, 0);
    }
}

bool beginWholeBackground(State& state, const BackgroundRecord& bg, uint64_t& hash) {
    hash = 0;
    // The last texel, inclusive, in quarter texels: a width of 1280 gives 1276, which is texel
    // 319.
    const uint16_t lrs = static_cast<uint16_t>(bg.imageW - 4), lrt = static_cast<uint16_t>(bg.imageH - 4);
    bool whole = state.rdp->backgroundHash(7, 0, 0, lrs, lrt, bg.imageSiz, bg.imageFmt, bg.imageLoad,
                                           bg.imagePal, &hash);
    if (!whole) {
        FramebufferTile tile;
        whole = state.rdp->backgroundFramebufferTile(7, 0, 0, lrs, lrt, &tile);
    }
    // Comes after the lookup, which may fill in the hash. The group is opened on either answer, so
    // a caller told false must still end it after drawing its strips.
    state.beginDrawCallGroup(hash);
    return whole;
}

} // namespace Lumara
