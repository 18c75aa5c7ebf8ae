/*
 * Turns console rectangles into target-pixel scissors and viewports and classifies what a draw
 * covers, without keeping any state. Horizontal edges go through one formula: the distance from an
 * anchor is multiplied by hScale, the anchor is added back and the sum is multiplied by scale.x.
 * Vertical edges are only scaled and rounded. The split-screen and full-width tests share one
 * tolerance, a thirty-second of the pair's width.
 */
#include "lumara/frame/widescreen_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Lumara {

namespace {

bool hasOrigin(uint16_t origin) { return origin < NoOrigin; }

// Fixed-point arithmetic on edges is widened: pair areas can reach the ends of the 32-bit range.
int64_t tolerance(const FixedRect& pairRect) { return (int64_t{pairRect.lrx} - pairRect.ulx) / 32; }

} // namespace

int32_t scissorAnchor(uint32_t fbWidth, uint16_t origin, float weight) {
    const int32_t half = static_cast<int32_t>(fbWidth / 2);
    if (!hasOrigin(origin)) {
        return half;
    }
    // Origins count in 1024ths of the width, so on 320 pixels origin 1024 is the right edge, 320.
    // At weight 0.5 that blends with the centre to 320 * 0.5 + 0.5 * 160 = 240. The product is
    // taken in 64 bits before the division.
    const auto point = static_cast<float>(static_cast<int64_t>(origin) * fbWidth / 1024);
    return static_cast<int32_t>(std::lroundf(point * weight + (1.0f - weight) * static_cast<float>(half)));
}

// Keeps the fraction that scissorAnchor rounds away: width 320, origin 341 and weight 0.25 give
// 106 * 0.25 + 0.75 * 160 = 146.5 here and 147 there.
float viewportAnchor(uint32_t fbWidth, uint16_t origin, float weight) {
    if (!hasOrigin(origin)) {
        return static_cast<float>(fbWidth) * 0.5f;
    }
    const auto point = static_cast<float>(static_cast<int64_t>(origin) * fbWidth / 1024);
    return point * weight + (1.0f - weight) * static_cast<float>(fbWidth / 2);
}

ferrin::RenderRect scissorFromFixedRect(const FixedRect& rect, ResolutionScale scale, uint32_t fbWidth,
                                        float hScale, float weight, int32_t offset, uint16_t leftOrigin,
                                        uint16_t rightOrigin) {
    if (rect.isEmpty()) {
        return {};
    }
    const auto leftAnchor = static_cast<float>(scissorAnchor(fbWidth, leftOrigin, weight));
    const auto rightAnchor = static_cast<float>(scissorAnchor(fbWidth, rightOrigin, weight));
    ferrin::RenderRect out;
    // With hScale 0.75, scale.x 4 and scale.y 3, an edge 20 pixels from an anchor at 0 lands at 20
    // * 0.75 * 4 = 60, the same as 20 * 3, so the element keeps its shape on the wider target.
    // With the anchor at 160 the same edge lands at (-140 * 0.75 + 160) * 4 = 220.
    out.left = static_cast<int32_t>(
        std::floor(((static_cast<float>(rect.left(1)) - leftAnchor) * hScale + leftAnchor) * scale.x));
    out.right = static_cast<int32_t>(
        std::ceil(((static_cast<float>(rect.right(1)) - rightAnchor) * hScale + rightAnchor) * scale.x));
    out.top = static_cast<int32_t>(std::lroundf(static_cast<float>(rect.top(1)) * scale.y));
    out.bottom = static_cast<int32_t>(std::lroundf(static_cast<float>(rect.bottom(1)) * scale.y));

    // Anchored edges snap to the integer scale grid so that compressed HUD pieces keep whole texels;
    // a scale below one half must not make the modulus zero.
    const int32_t modulus = std::max(1, static_cast<int32_t>(std::lroundf(scale.y)));
    // An edge without an origin is neither snapped nor offset. A left edge of 61 with modulus 3
    // and offset 2 becomes 61 - (1 + 2) = 58.
    if (hasOrigin(leftOrigin)) {
        out.left -= out.left % modulus + offset;
    }
    if (hasOrigin(rightOrigin)) {
        out.right -= out.right % modulus + offset;
    }
    return out;
}

ferrin::RenderViewport viewportFromFixedRect(const FixedRect& rect, ResolutionScale scale, uint32_t fbWidth,
                                             float hScale, float weight, float offset, uint16_t leftOrigin,
                                             uint16_t rightOrigin) {
    const float leftAnchor = viewportAnchor(fbWidth, leftOrigin, weight);
    const float rightAnchor = viewportAnchor(fbWidth, rightOrigin, weight);
    // Both edges round to nearest, unlike the scissor's outward rounding. The width is taken from
    // the finished edges at the end, so snapping one edge does not move the other.
    float x0 = std::roundf(((static_cast<float>(rect.left(1)) - leftAnchor) * hScale + leftAnchor) * scale.x);
    float x1 = std::roundf(((static_cast<float>(rect.right(1)) - rightAnchor) * hScale + rightAnchor) * scale.x);
    // A zero scale has no grid to align to (and fmodf would give NaN).
    const bool align = scale.y > 0.0f;
    // The grid here is scale.y itself, not its rounded value: 61 at a scale of 2.5 loses 1 and
    // becomes 60.
    if (hasOrigin(leftOrigin) && align) {
        x0 -= std::fmod(x0, scale.y) + offset;
    }
    if (hasOrigin(rightOrigin) && align) {
        x1 -= std::fmod(x1, scale.y) + offset;
    }
    const float y0 = std::roundf(static_cast<float>(rect.top(1)) * scale.y);
    const float y1 = std::roundf(static_cast<float>(rect.bottom(1)) * scale.y);
    return ferrin::RenderViewport{x0, y0, x1 - x0, y1 - y0, 0.0f, 1.0f};
}

// The viewport's edges round outward, so pixels it covers only in part stay inside the scissor. If
// the two do not overlap, the result has a left edge beyond its right one, or a top below its
// bottom, and is returned like that.
ferrin::RenderRect clampScissorToViewport(const ferrin::RenderViewport& viewport, const ferrin::RenderRect& scissor) {
    return ferrin::RenderRect{
        std::max(scissor.left, static_cast<int32_t>(std::floor(viewport.x))),
        std::max(scissor.top, static_cast<int32_t>(std::floor(viewport.y))),
        std::min(scissor.right, static_cast<int32_t>(std::ceil(viewport.x + viewport.width))),
        std::min(scissor.bottom, static_cast<int32_t>(std::ceil(viewport.y + viewport.height))),
    };
}

ferrin::RenderRect clampScissorToTarget(const ferrin::RenderRect& scissor) {
    return ferrin::RenderRect{std::max(scissor.left, 0), std::max(scissor.top, 0), scissor.right, scissor.bottom};
}

// For a pair from 0 to 1280 the tolerance is 40 and the centre 640, so a view from 0 to 620 is a
// left half. Both tests can hold at once only for an area without width, which the inequality
// turns away.
bool isScreenHalf(const FixedRect& view, const FixedRect& pairRect) {
    const int64_t tol = tolerance(pairRect);
    const int64_t centre = (int64_t{pairRect.ulx} + pairRect.lrx) / 2;
    const bool leftHalf = view.ulx <= pairRect.ulx + tol && std::llabs(view.lrx - centre) <= tol;
    const bool rightHalf = view.lrx + tol >= pairRect.lrx && std::llabs(view.ulx - centre) <= tol;
    const bool tall = (int64_t{view.lry} - view.uly) * 4 >= (int64_t{pairRect.lry} - pairRect.uly) * 3;
    return leftHalf != rightHalf && tall;
}

bool coversPairWidth(const FixedRect& view, const FixedRect& pairRect) {
    const int64_t tol = tolerance(pairRect);
    return !view.isNull() && view.ulx <= pairRect.ulx + tol && view.lrx + tol >= pairRect.lrx;
}

uint32_t screenHalfBit(const FixedRect& view, const FixedRect& pairRect) {
    if (view.isNull() || pairRect.isNull() || !isScreenHalf(view, pairRect)) {
        return 0;
    }
    // isScreenHalf has settled that this is one half, so only the side is left to find. Sums of
    // edges are twice the centres and need no division: 0 + 640 is below 0 + 1280, a left half.
    return int64_t{view.ulx} + view.lrx < int64_t{pairRect.ulx} + pairRect.lrx ? LeftHalf : RightHalf;
}

// Scale 160, 120 and translate 160, 120 with ratios 1, 1, -1, -1 give corners 0, 0 and 1280, 960
// in quarter pixels. A negative scale swaps the corners, so they are sorted before the rectangle
// is built.
FixedRect viewRectangle(const float scale[2], const float translate[2], const int16_t clipRatios[4]) {
    auto corner = [](float t, int16_t ratio, float s) {
        return static_cast<int32_t>(std::lroundf((t - static_cast<float>(ratio) * s) * 4.0f));
    };
    const int32_t x0 = corner(translate[0], clipRatios[0], scale[0]);
    const int32_t y0 = corner(translate[1], clipRatios[1], scale[1]);
    const int32_t x1 = corner(translate[0], clipRatios[2], scale[0]);
    const int32_t y1 = corner(translate[1], clipRatios[3], scale[1]);
    return FixedRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

AspectAdjustment aspectAdjustment(const FixedRect& pairRect, float sourceAspectRatio, float targetAspectRatio) {
    AspectAdjustment out;
    out.ratio = static_cast<float>(pairRect.width(0, 1)) / static_cast<float>(pairRect.height(0, 1));
    // A zero height makes the ratio infinite or NaN, the comparison fails and the factor stays 1.
    // For a 4:3 source, 320 by 240 passes, while 320 by 200 is 1.2 times as wide and does not. The
    // source aspect must not be zero.
    out.adjust = std::fabs(out.ratio / sourceAspectRatio - 1.0f) < 0.1f;
    out.factor = out.adjust ? targetAspectRatio / sourceAspectRatio : 1.0f;
    return out;
}

bool isFillCycle(uint32_t otherModeH) { return ((otherModeH >> 20) & 3u) == 3u; }

UberPipelineChoice uberPipelineChoice(uint32_t otherModeL, uint32_t otherModeH) {
    const bool copyMode = ((otherModeH >> 20) & 3u) == 2u;
    UberPipelineChoice out;
    // The test and the write are decided apart: a draw whose two bits at 10 are both set loses the
    // test but can still write depth.
    out.depthTest = !copyMode && (otherModeL & 0x10u) != 0 && ((otherModeL >> 10) & 3u) != 3u;
    out.depthWrite = !copyMode && (otherModeL & 0x20u) != 0;
    out.coverageAdd = (otherModeL & 0x100u) != 0;
    return out;
}

bool compressesRectangle(uint8_t rectAdjustMode, bool samplesFramebuffer, const FixedRect& rect, uint16_t leftOrigin,
                         uint16_t rightOrigin, const FixedRect& pairRect) {
    // These edges are compared exactly, without the tolerance of coversPairWidth, and a single
    // origin is enough to stop a full-width rectangle from counting as spanning.
    const bool spansPair = !hasOrigin(leftOrigin) && !hasOrigin(rightOrigin) && rect.ulx <= pairRect.ulx &&
                           rect.lrx >= pairRect.lrx;
    const bool stretch = samplesFramebuffer || spansPair;
    // Mode 2 wins even over a rectangle that would be stretched.
    return rectAdjustMode == 2 || (!stretch && rectAdjustMode != 1);
}

} // namespace Lumara
