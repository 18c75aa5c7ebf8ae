/*
 * Works out placements, normalised transforms and instruction bits purely from its arguments, so
 * nothing here keeps state or depends on call order. Views and fills follow one pattern: a test
 * against the pair's full width comes first, and the screen-half test matters only where that
 * fails. An origin of NoOrigin or above means unanchored, and only unanchored rectangles can
 * become wide, count as a half or get a band. The answer of pairHasBands is what placeFill expects
 * as `bands`. The transforms divide by the sizes they are given, so those must not be zero.
 */
#include "lumara/frame/pair_recording_rules.h"

#include "lumara/frame/widescreen_rules.h"

namespace Lumara {

ViewPlacement placeView(const FixedRect& clippedView, const FixedRect& pairRect, uint16_t viewOrigin, uint32_t split,
                        bool wideFlag) {
    ViewPlacement out;
    out.covers = coversPairWidth(clippedView, pairRect);
    out.horizontal = !clippedView.isNull() && clippedView.width(1, 1) > clippedView.height(1, 1);
    const bool unanchored = viewOrigin >= NoOrigin;
    out.wide = out.covers && out.horizontal && unanchored;
    // A full-width horizontal view is already wide and must not count as a half, so only the
    // remaining unanchored views are tested here. With wideFlag off, such a view keeps its aspect.
    if (split == BothHalves && unanchored && !(out.covers && out.horizontal)) {
        out.wide = wideFlag && !clippedView.isNull() && !pairRect.isNull() && isScreenHalf(clippedView, pairRect);
        out.countsView = out.wide;
    }
    return out;
}

FillPlacement placeFill(const FixedRect& fill, uint16_t fillLeftOrigin, const FixedRect& pairRect, uint32_t split,
                        bool wideFlag, bool bands, bool hasColorTarget) {
    FillPlacement out;
    // The tolerance is a 32nd of the pair's width, rounded down: for a pair from 0 to 1280 it is
    // 40, so a fill from 40 to 1240 still passes as full width. The 64-bit type keeps the
    // subtraction from overflowing.
    const int64_t tol = (int64_t{pairRect.lrx} - pairRect.ulx) / 32;
    const bool unanchored = fillLeftOrigin >= NoOrigin;
    const bool fullWidth = fill.ulx <= pairRect.ulx + tol && fill.lrx + tol >= pairRect.lrx;
    if (!fullWidth) {
        const bool splitHalf = split == BothHalves && unanchored && wideFlag && !fill.isNull() && !pairRect.isNull() &&
                               isScreenHalf(fill, pairRect);
        out.countsFill = splitHalf;
        // A partial fill is either stretched as a counted half or compressed, never both, and it
        // gets no band.
        out.compress = !splitHalf;
        return out;
    }
    out.band = bands && hasColorTarget && unanchored;
    return out;
}

bool pairHasBands(bool splitFlag, bool wideFlag, float aspectFactor, uint32_t halvesIgnoringWideFlag) {
    // The halves must come from splitScreenHalves without `requireWide`: with it, the result would
    // be 0 whenever wideFlag is off, the only case that reaches this test.
    return splitFlag && !wideFlag && aspectFactor > 1.0f && halvesIgnoringWideFlag == BothHalves;
}

float anchoredScreenOffsetX(uint16_t viewOrigin, float margin, float extensionWeight, float halfWidth,
                            float pixelOffset) {
    // Reduces to margin * extensionWeight * (viewOrigin / 512 - 1): origin 0 moves left by the
    // weighted margin, 512 stays centred and 1024 moves right. With margin 160, weight 1 and
    // halfWidth 800, origin 0 gives -0.2 before pixelOffset.
    const float shifted = static_cast<float>(viewOrigin) * margin * extensionWeight / 512.0f +
                          (1.0f - extensionWeight) * margin - margin;
    return shifted / halfWidth + pixelOffset;
}

ScreenTransform rectangleScreenTransform(const ferrin::RenderViewport& rectViewport, float width, float height) {
    const float halfWidth = width / 2.0f;
    const float halfHeight = height / 2.0f;
    ScreenTransform out;
    out.scale[0] = rectViewport.width / width;
    out.scale[1] = rectViewport.height / height;
    // The distance between the two centres in half-widths, plus half a target pixel, since
    // normalised units span 2 across the width. A 320-wide rectangle at x 0 in a 640-wide viewport
    // gives -0.5 + 1/640. The y line swaps the operands because y points up there.
    out.offset[0] = (rectViewport.x + rectViewport.width / 2.0f - halfWidth) / halfWidth + 1.0f / width;
    out.offset[1] = (halfHeight - (rectViewport.y + rectViewport.height / 2.0f)) / halfHeight - 1.0f / height;
    return out;
}

ScreenTransform pixelScreenTransform(const float resolutionScale[2], float width, float height,
                                     const ScreenTransform& view) {
    // Normalised x = 2 * pixel * scale / width - 1 and y = 1 - 2 * pixel * scale / height, then
    // each times the view's scale plus its offset.
    ScreenTransform out;
    out.scale[0] = 2.0f * resolutionScale[0] / width * view.scale[0];
    out.scale[1] = -2.0f * resolutionScale[1] / height * view.scale[1];
    // Pixel 0 maps to -1 before the view's transform, hence minus one view scale here and plus one
    // for y. With an identity view, resolution scale 2 and width 640, pixel 320 lands on 320 *
    // 0.00625 - 1 = 1, the right edge.
    out.offset[0] = view.offset[0] - view.scale[0];
    out.offset[1] = view.offset[1] + view.scale[1];
    return out;
}

uint32_t postBlendNoiseFlags(uint32_t otherModeL, uint32_t otherModeH, bool postBlendNoise,
                             bool postBlendNoiseNegative) {
    if (!postBlendNoise) {
        return 0;
    }
    // Bits 6 and 7 of otherModeH must hold 2, and bits 4 and 5 of otherModeL must both be clear,
    // for the noise bit. The negative bit does not depend on them: otherModeH 0x80 with otherModeL
    // 0 gives 2, or 6 with negative noise, while otherModeH 0 with negative noise gives 4.
    const bool noiseDither = ((otherModeH >> 6) & 3u) == 2u;
    const bool depthUnused = (otherModeL & 0x30u) == 0;
    uint32_t flags = 0;
    if (noiseDither && depthUnused) {
        flags |= InstructionNoise;
    }
    if (postBlendNoiseNegative) {
        flags |= InstructionNoiseNegative;
    }
    return flags;
}

} // namespace Lumara
