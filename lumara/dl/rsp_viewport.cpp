// The viewport stack, its horizontal origins and the clip ratios.
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "runtime/guest_memory.h"

namespace Lumara {

// Overwrites the top entry in place; pushViewport is what preserves the old one. A structure that
// cannot be read in full leaves the viewport, its origin and the changed flag as they were.
void RSP::setViewport(uint32_t address, uint16_t origin, int16_t offsetX, int16_t offsetY) {
    const uint32_t offset = fromSegmentedMasked(address);
    if (!readable(offset, 16)) return;
    // Eight signed halfwords: scale x, y, z, pad, translate x, y, z, pad.
    int16_t v[8];
    for (uint32_t i = 0; i < 8; i++) v[i] = vexil::guest::read_s16(state->rdram, 0x80000000u | (offset + i * 2));
    Viewport& top = viewportStack[viewportStackSize - 1];
    // The raw x and y values count quarters, so a raw scale of 640 becomes 160.0; z is divided by
    // 1024 instead.
    top.scale[0] = v[0] / 4.0f;
    top.scale[1] = v[1] / 4.0f;
    top.scale[2] = v[2] / 1024.0f;
    // Origin and offset are added while the value is still in quarters, so an offsetX of 4 moves
    // the viewport by 1.0.
    top.translate[0] = static_cast<float>(state->rdp->applyOrigin(v[4], origin) + offsetX) / 4.0f;
    top.translate[1] = static_cast<float>(v[5] + offsetY) / 4.0f;
    top.translate[2] = v[6] / 1024.0f;
    viewportOrigins[viewportStackSize - 1] = origin;
    viewportChanged = true;
}

void RSP::setViewportFromCommand(uint32_t address) {
    setViewport(address, extendedViewportOrigin, extendedViewportOffsetX, extendedViewportOffsetY);
}

void RSP::setViewportAlign(uint16_t origin, int16_t offsetX, int16_t offsetY) {
    extendedViewportOrigin = origin;
    extendedViewportOffsetX = offsetX;
    extendedViewportOffsetY = offsetY;
}

void RSP::pushViewport() {
    // A push onto a full stack is ignored. A successful one duplicates the top, so the current
    // viewport stays the same and viewportChanged is not raised.
    if (viewportStackSize >= StackDepth) return;
    viewportStack[viewportStackSize] = viewportStack[viewportStackSize - 1];
    viewportOrigins[viewportStackSize] = viewportOrigins[viewportStackSize - 1];
    viewportStackSize++;
}

void RSP::popViewport() {
    // The bottom entry is never popped, which keeps viewportStackSize - 1 a valid index.
    if (viewportStackSize <= 1) return;
    viewportStackSize--;
    viewportChanged = true;
}

void RSP::setClipRatio(uint8_t index, int16_t value) {
    if (index >= clipRatios.size()) return;
    clipRatios[index] = value;
    viewportChanged = true;
}

void RSP::setClipRatios(int16_t ratio) {
    clipRatios = {ratio, ratio, static_cast<int16_t>(-ratio), static_cast<int16_t>(-ratio)};
    viewportChanged = true;
}

} // namespace Lumara
