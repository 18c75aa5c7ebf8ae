// The per-projection and per-draw decisions of framebuffer pair recording that need no GPU: which
// views and fills are drawn wide on a split screen, where anchored views move on an extended target,
// the screen transform of a rectangle, and the post-blend noise flags.
#pragma once

#include "ferrin/render_records.h"
#include "lumara/frame/fixed_rect.h"

#include <cstdint>

namespace Lumara {

// Split-screen state of a pair: both halves found (left and right bits) means two views side by side.
inline constexpr uint32_t BothHalves = 3;

// How a projection's view is placed. `covers` and `horizontal` describe the view rectangle clipped
// to the projection's scissor; a wide view stretches to the extended target, any other keeps its
// aspect. `countsView` marks a view drawn wide as a half of a split screen.
struct ViewPlacement {
    bool covers = false;
    bool horizontal = false;
    bool wide = false;
    bool countsView = false;
};
ViewPlacement placeView(const FixedRect& clippedView, const FixedRect& pairRect, uint16_t viewOrigin, uint32_t split,
                        bool wideFlag);

// How a fill is placed: compressed to the image's aspect, or stretched; `countsFill` marks a fill
// stretched as a half of a split screen, `band` a full-width fill that also clears a compressed
// second rectangle so that the bands beside the image are drawn black.
struct FillPlacement {
    bool compress = false;
    bool countsFill = false;
    bool band = false;
};
FillPlacement placeFill(const FixedRect& fill, uint16_t fillLeftOrigin, const FixedRect& pairRect, uint32_t split,
                        bool wideFlag, bool bands, bool hasColorTarget);

// Whether the pair's full-width fills get bands: the host asks for split handling without widescreen,
// the output is wider than the image and the pair shows two views side by side.
bool pairHasBands(bool splitFlag, bool wideFlag, float aspectFactor, uint32_t halvesIgnoringWideFlag);

// The normalised horizontal screen offset of a view that keeps its aspect and has an origin: the
// image's centre moved by the weighted share of the extension margin towards the origin.
// `margin` is half the extension in target pixels, `halfWidth` half the viewport width and
// `pixelOffset` the width of one target pixel in normalised units.
float anchoredScreenOffsetX(uint16_t viewOrigin, float margin, float extensionWeight, float halfWidth,
                            float pixelOffset);

// Scale and offset that place the unit rectangle of a rectangle draw onto `rectViewport` inside the
// pair's viewport of size `width` × `height`.
struct ScreenTransform {
    float scale[2] = {1.0f, 1.0f};
    float offset[2] = {0.0f, 0.0f};
};
ScreenTransform rectangleScreenTransform(const ferrin::RenderViewport& rectViewport, float width, float height);

// Scale and offset that carry the console's pixels (y down), drawn at `resolutionScale`, to
// normalised units (y up) across the pair's viewport of size `width` × `height`, and then through
// the view's own scale and offset. Vertex positions from the geometry path and raw triangles are
// such pixels; rectangle corners are already normalised.
ScreenTransform pixelScreenTransform(const float resolutionScale[2], float width, float height,
                                     const ScreenTransform& view);

// Instruction flag bits: bit 0 an open vertex depth-test section, bit 1 a post-blend noise pass,
// bit 2 the negative noise.
inline constexpr uint32_t InstructionInSection = 1u << 0;
inline constexpr uint32_t InstructionNoise = 1u << 1;
inline constexpr uint32_t InstructionNoiseNegative = 1u << 2;
uint32_t postBlendNoiseFlags(uint32_t otherModeL, uint32_t otherModeH, bool postBlendNoise,
                             bool postBlendNoiseNegative);

} // namespace Lumara
