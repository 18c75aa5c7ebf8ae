// Closing a framebuffer pair: registering the framebuffers it drew into, so that later loads from
// their memory and later pairs over them can be recognised.
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"

#include <algorithm>

namespace Lumara {

namespace {

// Row width registered for an area: the image width, or for an area of at most one row only as far
// as it reaches.
uint32_t registeredWidth(uint32_t imageWidth, int32_t height, const FixedRect& area) {
    if (height > 1) {
        return imageWidth;
    }
    // The edge is clamped as a signed 64-bit value, so a negative one becomes 0 instead of a huge
    // unsigned width. In an image 320 wide, a one-row area reaching to 40 registers 40.
    return static_cast<uint32_t>(std::clamp<int64_t>(area.right(1), 0, imageWidth));
}

// Has to be asked before clearOverlapFlags, which registerFramebuffers calls right after it.
bool changed(const Framebuffer& framebuffer) {
    return framebuffer.widthChanged || framebuffer.sizChanged || framebuffer.overlapped;
}

} // namespace

void State::submitFramebufferPair(uint32_t endReason) {
    Workload& current = workload();
    // Equal counts mean the last pair is already closed, so a repeated call does nothing.
    if (current.pairCount <= current.closedPairCount) {
        return;
    }
    const uint32_t pairIndex = current.currentFramebufferPairIndex();
    FramebufferPair& pair = current.framebufferPairs[pairIndex];
    pair.flushReason = endReason;
    moveFramebufferOperations(pair);
    // A pair with a null colour area registers no framebuffer, yet it still takes the pending
    // operations and is closed.
    if (!pair.colorArea.isNull()) {
        registerFramebuffers(current, pairIndex);
    }
    pair.displayListAddress = displayListAddress;
    pair.displayListCounter = displayListCounter;
    rdp->colorImageChanged = true;
    rdp->depthImageChanged = true;
    current.closedPairCount++;
}

void State::registerFramebuffers(Workload& current, uint32_t pairIndex) {
    FramebufferPair& pair = current.framebufferPairs[pairIndex];
    const uint32_t imageWidth = pair.colorImage.width;
    // Rows are counted from the image's top, not from the area's. A negative bottom edge is raised
    // to 0 before the unsigned cast.
    const int32_t h = std::max(pair.colorArea.bottom(1), 0);
    const uint32_t height = static_cast<uint32_t>(h);
    const uint32_t colorWidth = registeredWidth(imageWidth, h, pair.colorArea);
    // This reference is used again after the depth lookup below, so a later get must not move
    // framebuffers already handed out.
    Framebuffer& color = framebufferManager.get(pair.colorImage.address, pair.colorImage.siz, imageWidth, height);
    pair.colorChanged = changed(color);
    color.clearOverlapFlags();
    color.addCounters(pair.ditherCounts);

    Framebuffer* depth = nullptr;
    uint32_t depthWidth = 0;
    if (pair.depthRead || pair.depthWrite) {
        depthWidth = pair.depthArea.isEmpty() ? 0 : registeredWidth(imageWidth, h, pair.depthArea);
        depth = &framebufferManager.get(pair.depthImageAddress, 2, imageWidth, height);
        pair.depthChanged = changed(*depth);
        depth->clearOverlapFlags();
        // Only the pair directly before is looked at: if it did nothing but fill rectangles in a
        // 16-bit colour image at this depth address, it was clearing the depth buffer.
        if (pairIndex > 0) {
            FramebufferPair& previous = current.framebufferPairs[pairIndex - 1];
            if (previous.allFillRects && previous.colorImage.address == pair.depthImageAddress &&
                previous.colorImage.siz == 2) {
                previous.isDepthClear = true;
            }
        }
    }
    // Only ever raised here, because setupTextures may already have set it for a tile.
    if (pair.colorChanged || pair.depthChanged) {
        pair.syncRequired = true;
    }

    const uint64_t id = framebufferManager.nextTileId();
    // Colour and depth of one pair share the write id. Sizes are computed in 64 bits and capped,
    // so neither the byte count nor the end address can wrap.
    const auto registerDrawing = [&](Framebuffer& framebuffer, uint32_t rowWidth, uint8_t fmt) {
        const uint64_t bytes = uint64_t{framebuffer.imageRowBytes(rowWidth)} * framebuffer.height;
        const uint32_t clamped = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
        framebuffer.maxBytes = std::max(framebuffer.maxBytes, clamped);
        // Drawn bytes are taken off the CPU-written ones, stopping at 0: with 153,600 drawn,
        // 200,000 leaves 46,400 and 100,000 leaves 0.
        framebuffer.cpuWrittenBytes = framebuffer.cpuWrittenBytes > clamped ? framebuffer.cpuWrittenBytes - clamped : 0;
        framebuffer.fmt = fmt;
        framebuffer.lastWriteId = id;
        const uint64_t end = std::min<uint64_t>(uint64_t{framebuffer.address} + bytes, UINT32_MAX);
        framebufferManager.markOverlapping(framebuffer, framebuffer.address, static_cast<uint32_t>(end));
    };
    registerDrawing(color, colorWidth, pair.colorImage.fmt);
    // Depth that was only read, or whose area is empty, keeps its previous write id and marks no
    // overlaps.
    if (depth != nullptr && pair.depthWrite && depthWidth != 0) {
        registerDrawing(*depth, depthWidth, Framebuffer::depthFormat);
    }
}

void State::moveFramebufferOperations(FramebufferPair& pair) {
    pair.startOperations.insert(pair.startOperations.end(), pendingFramebufferOperations.begin(),
                                pendingFramebufferOperations.end());
    pair.discardedFramebuffers.insert(pair.discardedFramebuffers.end(), pendingDiscards.begin(),
                                      pendingDiscards.end());
    // Emptied so that the next pair does not receive the same operations and discards again.
    pendingFramebufferOperations.clear();
    pendingDiscards.clear();
}

} // namespace Lumara
