/*
 * Readies a framebuffer's target before a pair draws and records afterwards what was drawn. The
 * two halves meet in the framebuffer's drawn area and drawn type: markPairDrawn writes them, and a
 * later resetTargetContents reads them to decide whether the contents must be brought over from
 * the target of the other kind. makeTargetsReadable only records barriers and leaves that state
 * alone.
 */
#include "lumara/frame/target_refresh.h"

#include "ferrin/render_command_list.h"
#include "lumara/frame/render_worker.h"

#include <algorithm>

namespace Lumara {

namespace {

// Both the pair's area and the framebuffer's drawn area are in console pixels: whoever copies out of
// the target scales them by the target's resolution scale.
void markDrawn(Framebuffer& framebuffer, const FixedRect& area, uint32_t type, uint8_t fmt, uint64_t tileId) {
    // The area grows by merging, while type, format and write id are replaced by those of the
    // latest pair.
    framebuffer.drawnArea.merge(area);
    framebuffer.drawnType = type;
    framebuffer.fmt = fmt;
    framebuffer.lastWriteId = tileId;
}

} // namespace

void resetTargetContents(RenderWorker* worker, Framebuffer& framebuffer, RenderTarget& target,
                         RenderTargetManager& targets, uint32_t usage, bool changed, const ShaderLibrary& library) {
    const uint32_t otherType = usage == RenderTarget::Color ? Framebuffer::DrawnAsDepth : Framebuffer::DrawnAsColor;
    if (changed) {
        framebuffer.resetDrawnArea();
        if (usage == RenderTarget::Color) {
            target.clearColor(worker);
        } else {
            target.clearDepth(worker);
        }
        // The clear removed the uploaded rows too, so none may count as present any longer.
        framebuffer.uploadedRows = 0;
    } else if (framebuffer.drawnType == otherType) {
        const uint32_t otherUsage = usage == RenderTarget::Color ? RenderTarget::Depth : RenderTarget::Color;
        RenderTarget* other = targets.get({framebuffer.address, framebuffer.width, framebuffer.siz, otherUsage});
        if (!other->isEmpty() && !framebuffer.drawnArea.isNull()) {
            // The drawn area is scaled to target pixels and then cut to what both textures hold: a
            // left edge of -4 becomes 0, and with widths of 640 and 320 the right edge stops at
            // 320. An area left without width or height is not copied.
            const FixedRect area = framebuffer.drawnArea.scaled(target.resolutionScale[0], target.resolutionScale[1]);
            const int32_t left = std::max(area.left(0), 0);
            const int32_t top = std::max(area.top(0), 0);
            const int32_t right = std::min<int32_t>(area.right(1), static_cast<int32_t>(std::min(target.width, other->width)));
            const int32_t bottom =
                std::min<int32_t>(area.bottom(1), static_cast<int32_t>(std::min(target.height, other->height)));
            if (left < right && top < bottom) {
                target.copyFromTarget(worker, other, left, top, right - left, bottom - top, library);
            }
        }
        // The drawn type stays as it was until the pair is marked, so emptying the area is what
        // keeps a second call from copying again.
        framebuffer.resetDrawnArea();
    }
}

void makeTargetsReadable(RenderWorker* worker, RenderTarget* color, RenderTarget* depth) {
    ferrin::RenderTextureBarrier barriers[2];
    uint32_t barrierCount = 0;
    if (color != nullptr && color->texture != nullptr) {
        barriers[barrierCount++] = {color->texture.get(), ferrin::RenderTextureLayout::SHADER_READ};
    }
    if (depth != nullptr && depth->texture != nullptr) {
        barriers[barrierCount++] = {depth->texture.get(), ferrin::RenderTextureLayout::DEPTH_READ};
    }
    // Both transitions go into one call, and with no textures nothing is recorded.
    if (barrierCount > 0) {
        worker->commandList->barriers(ferrin::RenderBarrierStage::GRAPHICS | ferrin::RenderBarrierStage::COMPUTE,
                                      nullptr, 0, barriers, barrierCount);
    }
}

void markPairDrawn(const FramebufferPair& pair, Framebuffer* color, Framebuffer* depth, bool depthUploaded,
                   uint64_t tileId) {
    if (color != nullptr) markDrawn(*color, pair.colorArea, Framebuffer::DrawnAsColor, pair.colorImage.fmt, tileId);
    if (depth == nullptr) return;
    const bool keepsDepth =
        depthUploaded || color == nullptr || depth->drawnType == Framebuffer::DrawnAsColor || pair.depthWrite;
    if (keepsDepth) {
        // For a depth clear the pair's colour area is what gets recorded as the depth image's
        // drawn area.
        markDrawn(*depth, pair.isDepthClear ? pair.colorArea : pair.depthArea, Framebuffer::DrawnAsDepth,
                  Framebuffer::depthFormat, tileId);
    }
}

} // namespace Lumara
