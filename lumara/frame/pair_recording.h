// What framebuffer pair recording decides for a whole pair before its draws: the split-screen halves
// its views take. The recording itself is FramebufferRenderer::recordFramebufferPair.
#pragma once

#include "lumara/frame/fixed_rect.h"
#include "lumara/frame/framebuffer_pair.h"
#include "lumara/frame/widescreen_rules.h"

#include <cstdint>

namespace Lumara {

class Workload;

// The view rectangle of a geometry-path projection; empty for other kinds and for a viewport the
// workload lacks.
FixedRect projectionView(const Projection& projection, const Workload& workload);

// Which halves of a split screen the pair's 3D views take: LeftHalf and RightHalf bits, 0 when the pair
// has no projection or when `requireWide` is set and the host's widescreen flag is off.
uint32_t splitScreenHalves(const FramebufferPair& pair, const Workload& workload, const FixedRect& pairRect,
                           bool requireWide);

} // namespace Lumara
