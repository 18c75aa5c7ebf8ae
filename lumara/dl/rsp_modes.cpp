// The geometry-mode and other-mode stacks, the texture command's settings and the image commands the
// geometry side translates before the rasteriser state takes them.
#include "lumara/dl/draw_attribute_names.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

void RSP::setGeometryMode(uint32_t bits) {
    geometryModeStack[geometryModeStackSize - 1] |= bits;
    state->markAttributeChanged(DrawAttribute::GeometryMode);
}

void RSP::clearGeometryMode(uint32_t bits) {
    geometryModeStack[geometryModeStackSize - 1] &= ~bits;
    state->markAttributeChanged(DrawAttribute::GeometryMode);
}

// The keep mask is applied before the new bits go in, so a bit that is in both cleared and set
// positions ends up set. With a top of 5, keep 0xFFFFFFFE and set 2, the result is 6.
void RSP::modifyGeometryMode(uint32_t keep, uint32_t set) {
    uint32_t& top = geometryModeStack[geometryModeStackSize - 1];
    top = (top & keep) | set;
    state->markAttributeChanged(DrawAttribute::GeometryMode);
}

// The copy leaves the effective mode as it was, so nothing is marked changed. A push on a full
// stack is ignored.
void RSP::pushGeometryMode() {
    if (geometryModeStackSize >= StackDepth) return;
    geometryModeStack[geometryModeStackSize] = geometryModeStack[geometryModeStackSize - 1];
    geometryModeStackSize++;
}

// The attribute is marked even if both levels are equal; a pop at the base does nothing.
void RSP::popGeometryMode() {
    if (geometryModeStackSize <= 1) return;
    geometryModeStackSize--;
    state->markAttributeChanged(DrawAttribute::GeometryMode);
}

void RSP::setObjRenderMode(uint32_t mode) {
    objRenderMode = mode;
    state->markAttributeChanged(DrawAttribute::ObjRenderMode);
}

// The rasteriser's other mode follows the top level whenever they differ.
void RSP::syncOtherMode() {
    const OtherMode& top = otherModeStack[otherModeStackSize - 1];
    RDP::OtherMode& rdpMode = state->rdp->otherMode;
    // Setting the same mode again stops here, so it does not mark the attribute for the next
    // triangle.
    if (top.low == rdpMode.low && top.high == rdpMode.high) return;
    rdpMode = {top.low, top.high};
    state->markAttributeChanged(DrawAttribute::OtherMode);
}

void RSP::setOtherMode(uint32_t high, uint32_t low) {
    // The structure takes the low word first, the reverse of this method's parameters.
    otherModeStack[otherModeStackSize - 1] = OtherMode{low, high};
    syncOtherMode();
}

namespace {

// A field reaching past bit 31 (only a malformed list names one) is cut at the word's end.
uint32_t replaceBits(uint32_t word, uint8_t length, uint8_t shift, uint32_t data) {
    // Such a field has no bits in the word to clear. Returning here also keeps the 64-bit shift
    // below within its defined range.
    if (shift >= 32) return word | data;
    // Working in 64 bits lets a field run over the end: length 3 at shift 30 gives 0x1C0000000,
    // which the cast cuts to 0xC0000000. Length 32 has its own case for a full word of ones.
    const uint64_t ones = length >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << length) - 1;
    // The data must already stand at its shifted position. Length 2 at shift 20 turns 0x00300001
    // with data 0x00100000 into 0x00100001.
    return (word & ~static_cast<uint32_t>(ones << shift)) | data;
}

} // namespace

void RSP::setOtherModeLow(uint8_t length, uint8_t shift, uint32_t data) {
    uint32_t& low = otherModeStack[otherModeStackSize - 1].low;
    low = replaceBits(low, length, shift, data);
    syncOtherMode();
}

void RSP::setOtherModeHigh(uint8_t length, uint8_t shift, uint32_t data) {
    uint32_t& high = otherModeStack[otherModeStackSize - 1].high;
    high = replaceBits(high, length, shift, data);
    syncOtherMode();
}

void RSP::pushOtherMode() {
    if (otherModeStackSize >= StackDepth) return;
    otherModeStack[otherModeStackSize] = otherModeStack[otherModeStackSize - 1];
    otherModeStackSize++;
}

void RSP::popOtherMode() {
    if (otherModeStackSize < 2) return;
    // The rasteriser still holds the popped level's words until the sync compares them with the
    // uncovered ones.
    otherModeStackSize--;
    syncOtherMode();
}

// Nothing is marked here, because drawTriangle compares tile, levels and switch with the pending
// draw call. The scales are read when vertices load, so vertices already loaded keep the
// coordinates they have.
void RSP::setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t scaleS, uint16_t scaleT) {
    textureTile = tile;
    textureLevels = static_cast<uint8_t>(level + 1);
    textureOn = on;
    textureScaleS = scaleS;
    textureScaleT = scaleT;
}

// The segment is resolved here because the segment table belongs to the geometry side; the
// rasteriser state is given the resolved address.
void RSP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    state->rdp->setColorImage(fmt, siz, width, fromSegmented(address));
}

void RSP::setDepthImage(uint32_t address) {
    state->rdp->setDepthImage(fromSegmented(address));
}

void RSP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    state->rdp->setTextureImage(fmt, siz, width, fromSegmented(address));
}

} // namespace Lumara
