// What drawing a framebuffer pair needs of its targets first and leaves on its framebuffers: shared by
// the workload thread's frames and the frames the full sync draws for guest memory.
#pragma once

#include "lumara/frame/fixed_rect.h"
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/framebuffer_pair.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_target_manager.h"

#include <cstdint>

namespace Lumara {

// Before a pair draws into the framebuffer's target (`usage` colour or depth): a pair that changed the
// image clears the target and counts no rows as present; a framebuffer the frame last drew as the
// other kind is drawn in from that kind's target over its drawn area. Needs the worker's list open.
void resetTargetContents(RenderWorker* worker, Framebuffer& framebuffer, RenderTarget& target,
                         RenderTargetManager& targets, uint32_t usage, bool changed, const ShaderLibrary& library);

// After the pair's draws: its targets (either may be null or empty) become readable by later passes.
void makeTargetsReadable(RenderWorker* worker, RenderTarget* color, RenderTarget* depth);

// After the pair drew: its framebuffers take its areas, kind, format and write id. The depth image
// keeps its depth only when the pair left it valid: rows came from guest memory, there was no colour
// image, it was already depth, or the pair wrote depth.
void markPairDrawn(const FramebufferPair& pair, Framebuffer* color, Framebuffer* depth, bool depthUploaded,
                   uint64_t tileId);

} // namespace Lumara
