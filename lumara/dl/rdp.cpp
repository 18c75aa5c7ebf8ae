/*
 * Holds the register side of the rasteriser: each setter decodes its command's fields into a
 * member and, where the pending draw call depends on it, reports the change to the owning state
 * through mark. Stacked values share one scheme, in which setters write the top level, a push
 * duplicates it and a pop uncovers the one below. The colour and depth image setters mark nothing
 * and raise flags instead, which checkFramebufferPair consumes before a primitive. A scissor is
 * aligned against the colour image width held when its command arrives, so the colour image has to
 * be set first.
 */
#include "lumara/dl/rdp.h"

#include "lumara/frame/color_packing.h"
#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/draw_attribute_names.h"
#include "lumara/dl/state.h"

namespace Lumara {

namespace {

RDP::Color unpackColor(uint32_t rgba) {
    const Float4 c = rgba32ToFloat4(rgba);
    return {c.x, c.y, c.z, c.w};
}

// The size counts the levels in use, so the top is at size - 1 and the size must be at least 1 on
// entry. With size 3, level 2 is copied to level 3 and the size becomes 4. At 16 the push is
// dropped, and the pop meant to match it then removes an earlier level.
template <typename Stack> void pushLevel(Stack& stack, int32_t& size) {
    if (size < RDP::StackDepth) {
        stack[size] = stack[size - 1];
        size++;
    }
}

// Level 0 cannot be popped, which keeps size - 1 a valid index for the accessors. The result tells
// the caller whether the top moved and so whether to mark the attribute.
bool popLevel(int32_t& size) {
    if (size > 1) {
        size--;
        return true;
    }
    return false;
}

} // namespace

RDP::RDP(State* owner) : state(owner) {
    // The counter is wider than the opcode on purpose: a uint8_t would wrap from 255 to 0 and
    // never end the loop.
    for (uint32_t opcode = 0; opcode < commandLengths.size(); opcode++) {
        commandLengths[opcode] = commandLength(static_cast<uint8_t>(opcode));
    }
    // Fills all 16 levels, whereas resetImageExtents later restores only level 0.
    scissorLeftOrigins.fill(ExtendedAlignment::noOrigin);
    scissorRightOrigins.fill(ExtendedAlignment::noOrigin);
}

// Rewriting level 0 is enough, because with a size of 1 the higher levels cannot be read until a
// push overwrites them. Unlike the setters, this marks no draw attribute.
void RDP::reset() {
    combineStackSize = envColorStackSize = primColorStackSize = primDepthStackSize = 1;
    blendColorStackSize = fogColorStackSize = fillColorStackSize = scissorStackSize = 1;
    combineStack[0] = 0;
    // primLODStack has no size of its own and follows primColorStackSize.
    envColorStack[0] = primColorStack[0] = primLODStack[0] = primDepthStack[0] = Color{};
    blendColorStack[0] = fogColorStack[0] = Color{};
    fillColorStack[0] = 0;
    otherMode = OtherMode{};
    convertK.fill(0);
    keyCenter = keyScale = Color{};
    // The whole 2048 x 2048 pixel space.
    scissorStack[0] = FixedRect(0, 0, 8192, 8192);
    scissorModes[0] = 0;
    resetImageExtents();
}

void RDP::mark(uint32_t attribute) {
    state->markAttributeChanged(attribute);
}

// With extended addressing 0x81000010 becomes 0x01000010; without it the low 24 bits give
// 0x000010.
uint32_t RDP::maskAddress(uint32_t address) const {
    if (state->extendedRDRAMAddressing && (address & 0x80000000u)) {
        return address & 0x7FFFFFFFu;
    }
    return address & 0xFFFFFFu;
}

int32_t RDP::applyOrigin(int32_t x, uint16_t origin) const {
    // The qualification is needed because this member hides the free function of the same name.
    return Lumara::applyOrigin(x, origin, colorImage.width);
}

// The comparison uses the masked address, so two spellings of one location count as the same
// image. The flag is only raised here: switching to another image and back before a primitive
// still leaves it set.
void RDP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    const ColorImage image{maskAddress(address), fmt, siz, width};
    if (image.address != colorImage.address || image.fmt != colorImage.fmt || image.siz != colorImage.siz ||
        image.width != colorImage.width) {
        colorImage = image;
        colorImageChanged = true;
    }
}

void RDP::setDepthImage(uint32_t address) {
    address = maskAddress(address);
    if (address != depthImageAddress) {
        depthImageAddress = address;
        depthImageChanged = true;
    }
}

void RDP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    textureImage = {maskAddress(address), fmt, siz, width};
    mark(DrawAttribute::Texture);
}

void RDP::setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmemAddress,
                  uint8_t palette, uint8_t cmt, uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt,
                  uint8_t shifts) {
    // The mask keeps the index within the eight descriptors, so tile 9 addresses tile 1. The
    // tile's four size coordinates are left as they were.
    TileDescriptor& t = tiles[tile & 7];
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = tmemAddress;
    t.palette = palette;
    t.cmt = cmt;
    t.cms = cms;
    t.maskt = maskt;
    t.masks = masks;
    t.shiftt = shiftt;
    t.shifts = shifts;
    mark(DrawAttribute::Texture);
}

// Writes the same four fields that the load commands use, so whichever command comes last decides
// the tile's size.
void RDP::setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    storeTileCoordinates(tile, uls, ult, lrs, lrt);
    mark(DrawAttribute::Texture);
}

void RDP::setReplacementHash(uint8_t tile, uint64_t hash) {
    replacementHashes[tile & 7] = hash;
    mark(DrawAttribute::Texture);
}

void RDP::clearReplacementHash(uint8_t tile) {
    setReplacementHash(tile, 0);
}

// An unchanged value is not marked, so repeating the same combiner does not split a run of
// triangles into separate draw calls.
void RDP::setCombine(uint64_t value) {
    if (value != combineStack[combineStackSize - 1]) {
        combineStack[combineStackSize - 1] = value;
        mark(DrawAttribute::Combine);
    }
}

void RDP::pushCombine() {
    pushLevel(combineStack, combineStackSize);
}

void RDP::popCombine() {
    if (popLevel(combineStackSize)) mark(DrawAttribute::Combine);
}

void RDP::setOtherMode(uint32_t high, uint32_t low) {
    if (high != otherMode.high || low != otherMode.low) {
        // The struct declares low before high, the reverse of the parameter order.
        otherMode = {low, high};
        mark(DrawAttribute::OtherMode);
    }
}

void RDP::setEnvColor(uint32_t rgba) {
    envColorStack[envColorStackSize - 1] = unpackColor(rgba);
    mark(DrawAttribute::EnvColor);
}

void RDP::pushEnvColor() {
    pushLevel(envColorStack, envColorStackSize);
}

void RDP::popEnvColor() {
    if (popLevel(envColorStackSize)) mark(DrawAttribute::EnvColor);
}

// The LOD values go to the same level as the colour: lodFrac 128 is stored as 0.5 and minLevel 8
// as 0.25.
void RDP::setPrimColor(uint8_t lodFrac, uint8_t minLevel, uint32_t rgba) {
    primColorStack[primColorStackSize - 1] = unpackColor(rgba);
    Color& lod = primLODStack[primColorStackSize - 1];
    lod[0] = lodFrac / 256.0f;
    lod[1] = minLevel / 32.0f;
    mark(DrawAttribute::PrimColor);
}

void RDP::pushPrimColor() {
    // The LOD level must be copied before pushLevel raises the shared size. The check repeats
    // pushLevel's own, since a full stack would otherwise be written past its end.
    if (primColorStackSize < StackDepth) {
        primLODStack[primColorStackSize] = primLODStack[primColorStackSize - 1];
    }
    pushLevel(primColorStack, primColorStackSize);
}

void RDP::popPrimColor() {
    if (popLevel(primColorStackSize)) mark(DrawAttribute::PrimColor);
}

void RDP::setPrimDepth(uint16_t z, uint16_t dz) {
    Color& depth = primDepthStack[primDepthStackSize - 1];
    // Bit 15 of z is dropped, so 0x7FFF gives 1.0 and 0x8000 gives 0. dz uses its full 16 bits.
    depth[0] = (z & 0x7FFF) / 32767.0f;
    depth[1] = dz / 65535.0f;
    mark(DrawAttribute::PrimDepth);
}

void RDP::pushPrimDepth() {
    pushLevel(primDepthStack, primDepthStackSize);
}

void RDP::popPrimDepth() {
    if (popLevel(primDepthStackSize)) mark(DrawAttribute::PrimDepth);
}

void RDP::setBlendColor(uint32_t rgba) {
    blendColorStack[blendColorStackSize - 1] = unpackColor(rgba);
    mark(DrawAttribute::BlendColor);
}

void RDP::pushBlendColor() {
    pushLevel(blendColorStack, blendColorStackSize);
}

void RDP::popBlendColor() {
    if (popLevel(blendColorStackSize)) mark(DrawAttribute::BlendColor);
}

void RDP::setFogColor(uint32_t rgba) {
    fogColorStack[fogColorStackSize - 1] = unpackColor(rgba);
    mark(DrawAttribute::FogColor);
}

void RDP::pushFogColor() {
    pushLevel(fogColorStack, fogColorStackSize);
}

void RDP::popFogColor() {
    if (popLevel(fogColorStackSize)) mark(DrawAttribute::FogColor);
}

void RDP::setFillColor(uint32_t color) {
    fillColorStack[fillColorStackSize - 1] = color;
    mark(DrawAttribute::FillColor);
}

void RDP::pushFillColor() {
    pushLevel(fillColorStack, fillColorStackSize);
}

void RDP::popFillColor() {
    if (popLevel(fillColorStackSize)) mark(DrawAttribute::FillColor);
}

void RDP::setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5) {
    convertK = {k0, k1, k2, k3, k4, k5};
    mark(DrawAttribute::Convert);
}

void RDP::setKeyR(uint8_t center, uint8_t scale, uint16_t) {
    keyCenter[0] = center / 255.0f;
    keyScale[0] = scale / 255.0f;
    mark(DrawAttribute::Key);
}

void RDP::setKeyGB(uint8_t centerG, uint8_t scaleG, uint16_t, uint8_t centerB, uint8_t scaleB, uint16_t) {
    keyCenter[1] = centerG / 255.0f;
    keyScale[1] = scaleG / 255.0f;
    keyCenter[2] = centerB / 255.0f;
    keyScale[2] = scaleB / 255.0f;
    mark(DrawAttribute::Key);
}

void RDP::setScissor(uint8_t mode, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    setScissorAligned(mode, static_cast<int32_t>(ulx), static_cast<int32_t>(uly), static_cast<int32_t>(lrx),
                      static_cast<int32_t>(lry), scissorAlignment);
}

void RDP::setScissorAligned(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                            const ExtendedAlignment& alignment) {
    // The rectangle, mode and both origins lie in parallel arrays under one size and must be
    // written at the same level. The aligned edges are stored, so a later change of colour image
    // width does not move them.
    const int32_t top = scissorStackSize - 1;
    scissorStack[top] = alignedScissor(ulx, uly, lrx, lry, alignment, colorImage.width);
    scissorModes[top] = mode;
    scissorLeftOrigins[top] = alignment.leftOrigin;
    scissorRightOrigins[top] = alignment.rightOrigin;
    mark(DrawAttribute::Scissor);
}

void RDP::pushScissor() {
    // The three side arrays are copied first, while scissorStackSize still names the new level;
    // pushLevel then copies the rectangle and raises the size.
    if (scissorStackSize < StackDepth) {
        scissorModes[scissorStackSize] = scissorModes[scissorStackSize - 1];
        scissorLeftOrigins[scissorStackSize] = scissorLeftOrigins[scissorStackSize - 1];
        scissorRightOrigins[scissorStackSize] = scissorRightOrigins[scissorStackSize - 1];
    }
    pushLevel(scissorStack, scissorStackSize);
}

void RDP::popScissor() {
    if (popLevel(scissorStackSize)) mark(DrawAttribute::Scissor);
}

void RDP::setRectAlign(const ExtendedAlignment& alignment) {
    rectAlignment = alignment;
}

// Takes effect at the next setScissor, which does the marking; a scissor already on the stack
// keeps its edges.
void RDP::setScissorAlign(const ExtendedAlignment& alignment) {
    scissorAlignment = alignment;
}

void RDP::setRectFlag(uint8_t flag) {
    rectFlag = flag;
}

void RDP::setExtendedFlag0(bool on) {
    extendedFlags = (extendedFlags & ~1u) | (on ? 1u : 0u);
    mark(DrawAttribute::ExtendedFlags);
}

void RDP::setExtendedFlags1(uint8_t value) {
    // The field takes bits 1 and 2, between flag 0 in bit 0 and flag 3 in bit 3. With flags 9 and
    // value 2 the result is 13, and masking the value keeps it out of bit 3.
    extendedFlags = (extendedFlags & ~6u) | ((value & 3u) << 1);
    mark(DrawAttribute::ExtendedFlags);
}

void RDP::setExtendedFlag3(bool on) {
    extendedFlags = (extendedFlags & ~8u) | (on ? 8u : 0u);
    mark(DrawAttribute::ExtendedFlags);
}

void RDP::resetImageExtents() {
    rectAlignment = ExtendedAlignment{};
    scissorAlignment = ExtendedAlignment{};
    scissorLeftOrigins[0] = ExtendedAlignment::noOrigin;
    scissorRightOrigins[0] = ExtendedAlignment::noOrigin;
    extendedFlags = 0;
    rectFlag = 0;
}

uint8_t RDP::commandLength(uint8_t opcode) {
    return rdpCommandLength(opcode);
}

void RDP::bindRawCommandTable() {
    // The display-list processor must be attached to the state before this call, as the pointer is
    // followed directly.
    rawCommandTable = state->ext.dlProcessor->gbiManager.getRDPGBI();
}

RDRAMView RDP::rdramView() const {
    return state->rdramView();
}

} // namespace Lumara
