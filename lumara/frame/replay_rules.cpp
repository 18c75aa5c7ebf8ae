/*
 * Pure functions of their arguments: they keep no state and touch no device, so the caller carries
 * the results, such as the current depth mode, from draw to draw.
 */
#include "lumara/frame/replay_rules.h"

namespace Lumara {

// 100 slots give 303 / 2 = 151; 0 slots give 1, which still holds the reserved slot.
uint32_t textureArrayCapacity(uint32_t slotCount) { return (3u * slotCount + 3u) / 2u; }

bool textureArrayNeedsGrowth(bool haveSet, uint32_t capacity, uint32_t slotCount) {
    // Widened to 64 bits so that adding the reserved slot cannot wrap to 0.
    return !haveSet || uint64_t{capacity} < uint64_t{slotCount} + 1;
}

DepthMode depthModeForDraw(uint32_t otherModeL, DepthMode current) {
    // Both bits must be set, and this test comes first: a draw that also has 0x20 set still reads.
    if ((otherModeL & 0xC00u) == 0xC00u) {
        return DepthMode::Read;
    }
    if ((otherModeL & 0x20u) != 0) {
        return DepthMode::Write;
    }
    return current;
}

bool scissorIsEmpty(const ferrin::RenderRect& scissor) {
    return scissor.left >= scissor.right || scissor.top >= scissor.bottom;
}

bool clearOverwrittenBy(const ferrin::RenderRect& earlier, const ferrin::RenderRect* earlierSecond,
                        const ferrin::RenderRect& later) {
    const auto enclosed = [&later](const ferrin::RenderRect& r) {
        // An empty rectangle writes no pixel, so it counts as enclosed wherever it lies.
        return scissorIsEmpty(r) || (later.left <= r.left && later.top <= r.top && later.right >= r.right &&
                                     later.bottom >= r.bottom);
    };
    return enclosed(earlier) && (earlierSecond == nullptr || enclosed(*earlierSecond));
}

FramebufferParams framebufferParams(uint32_t targetWidth, uint32_t targetHeight, float scaleX, float scaleY,
                                    float horizontalMisalignment) {
    FramebufferParams out;
    // Undoes the scale: a 1280-pixel target at scale 4 gives 320. The scales must not be zero.
    out.resolution[0] = static_cast<float>(targetWidth) / scaleX;
    out.resolution[1] = static_cast<float>(targetHeight) / scaleY;
    out.resolutionScale[0] = scaleX;
    out.resolutionScale[1] = scaleY;
    out.horizontalMisalignment = horizontalMisalignment;
    return out;
}

} // namespace Lumara
