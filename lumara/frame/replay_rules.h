// Decisions of the framebuffer renderer's replay and upkeep that need no GPU: the growth of the
// texture-array set, the depth mode a draw needs, clears that the next clear overwrites, and a pair's
// constant block.
#pragma once

#include "ferrin/render_records.h"
#include "lumara/frame/framebuffer_renderer_records.h"

#include <cstdint>

namespace Lumara {

// Capacity of a new texture-array set for `slotCount` slots: half as many again, so that a growing
// texture map does not recreate the set every frame. Unsigned 32-bit arithmetic, rounded down.
uint32_t textureArrayCapacity(uint32_t slotCount);
// A set of `capacity` slots holds `slotCount` slots and the reserved slot beside them.
bool textureArrayNeedsGrowth(bool haveSet, uint32_t capacity, uint32_t slotCount);

enum class DepthMode : uint8_t { Write, Read };
// The decal depth mode reads depth (it must not write the attachment it tests against); a depth
// update writes; any other draw keeps the current mode.
DepthMode depthModeForDraw(uint32_t otherModeL, DepthMode current);

// Replay skips a draw whose scissor encloses nothing.
bool scissorIsEmpty(const ferrin::RenderRect& scissor);

// Whether a clear of `earlier` (and of `earlierSecond`, when it has a second rectangle) writes no pixel
// that a clear of `later` right after it does not write again, so that replay may skip it: games fill
// the whole image in one colour and then in another, and on a software rasteriser every full-target
// clear costs a pass over the image.
bool clearOverwrittenBy(const ferrin::RenderRect& earlier, const ferrin::RenderRect* earlierSecond,
                        const ferrin::RenderRect& later);

FramebufferParams framebufferParams(uint32_t targetWidth, uint32_t targetHeight, float scaleX, float scaleY,
                                    float horizontalMisalignment);

} // namespace Lumara
