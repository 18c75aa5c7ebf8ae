// The widescreen rules of framebuffer pair recording: turning the console's quarter-pixel rectangles
// into target-pixel scissors and viewports, compressing elements horizontally around anchors so that
// they keep their aspect on a wider target, and the tests that find the halves of a split screen.
#pragma once

#include "ferrin/render_records.h"
#include "lumara/frame/fixed_rect.h"

#include <cstdint>

namespace Lumara {

// An origin of 0x800 or above places an element relative to nothing (the framebuffer's centre).
inline constexpr uint16_t NoOrigin = 0x800;

struct ResolutionScale {
    float x = 1.0f; // target pixels per console pixel horizontally, widescreen extension included
    float y = 1.0f;
};

// The x coordinate about which an element with origin `origin` is compressed, on a framebuffer
// `fbWidth` wide; weight 1 puts the anchor at the origin's point, 0 at the centre.
int32_t scissorAnchor(uint32_t fbWidth, uint16_t origin, float weight);
float viewportAnchor(uint32_t fbWidth, uint16_t origin, float weight);

// A target-pixel scissor: left rounded down, right up, top and bottom to nearest. An edge with an
// origin is aligned down to the integer vertical scale and moved left by `offset`.
ferrin::RenderRect scissorFromFixedRect(const FixedRect& rect, ResolutionScale scale, uint32_t fbWidth,
                                        float hScale, float weight, int32_t offset, uint16_t leftOrigin,
                                        uint16_t rightOrigin);
ferrin::RenderViewport viewportFromFixedRect(const FixedRect& rect, ResolutionScale scale, uint32_t fbWidth,
                                             float hScale, float weight, float offset, uint16_t leftOrigin,
                                             uint16_t rightOrigin);
ferrin::RenderRect clampScissorToViewport(const ferrin::RenderViewport& viewport, const ferrin::RenderRect& scissor);
// The scissor as the GPU takes it: the compressed or extended edges of a view that reaches past the
// target's left or top edge stop at that edge (a negative offset is not a valid scissor).
ferrin::RenderRect clampScissorToTarget(const ferrin::RenderRect& scissor);

// Whether `view` takes up the left or the right half of the pair's drawn area `pairRect` (but not
// both), at least three quarters of its height tall.
bool isScreenHalf(const FixedRect& view, const FixedRect& pairRect);
// Whether `view` spans the pair's drawn area horizontally, within a thirty-second of its width.
bool coversPairWidth(const FixedRect& view, const FixedRect& pairRect);
// Split-screen halves found among views: bit 1 for a left half, bit 2 for a right one.
inline constexpr uint32_t LeftHalf = 1;
inline constexpr uint32_t RightHalf = 2;
uint32_t screenHalfBit(const FixedRect& view, const FixedRect& pairRect);

// The quarter-pixel rectangle a viewport covers, from its scale and translate and its clip ratios
// (1, 1, -1, -1 for a normal viewport).
FixedRect viewRectangle(const float scale[2], const float translate[2], const int16_t clipRatios[4]);

// How much wider than the game's image the output is drawn, for one pair: `factor` (K) is the target
// over the source aspect when the pair's drawn area is within a tenth of the source aspect, else 1.
struct AspectAdjustment {
    float ratio = 0.0f;
    bool adjust = false;
    float factor = 1.0f;
};
AspectAdjustment aspectAdjustment(const FixedRect& pairRect, float sourceAspectRatio, float targetAspectRatio);

// A fill: cycle type 3 in the high other-mode word.
bool isFillCycle(uint32_t otherModeH);

// The ubershader variant a draw needs from its other-mode words.
struct UberPipelineChoice {
    bool depthTest = false;
    bool depthWrite = false;
    bool coverageAdd = false;
    bool operator==(const UberPipelineChoice&) const = default;
};
UberPipelineChoice uberPipelineChoice(uint32_t otherModeL, uint32_t otherModeH);

// Whether a rectangle draw is compressed to keep its aspect: `rectAdjustMode` 0 decides automatically
// (stretched when it samples a framebuffer or spans the pair without origins), 1 never, 2 always.
bool compressesRectangle(uint8_t rectAdjustMode, bool samplesFramebuffer, const FixedRect& rect, uint16_t leftOrigin,
                         uint16_t rightOrigin, const FixedRect& pairRect);

} // namespace Lumara
