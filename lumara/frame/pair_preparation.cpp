/*
 * Turns one framebuffer pair into the framebuffers, render targets, scale and size it is drawn
 * with. The pair's height picks the scale, the framebuffers are looked up next, and their size at
 * that scale gives a target size that the targets' present sizes can only raise. Nothing here
 * resizes a target: the size goes back in the PreparedPair, while the depth mark and the scale
 * fields are written straight into the shared framebuffer and target.
 */
#include "lumara/frame/pair_preparation.h"

#include "lumara/frame/render_target_key.h"
#include "lumara/frame/render_target_sizing.h"

#include <algorithm>

namespace Lumara {

namespace {

constexpr uint8_t depthSiz = 2;
constexpr uint32_t unknownNativeHeight = 240;

} // namespace

PairScale pairScale(const FrameParameters& parameters, uint32_t pairHeight, uint32_t nativeHeight) {
    PairScale scale;
    scale.resolutionScale[0] = parameters.resolutionScale[0];
    scale.resolutionScale[1] = parameters.resolutionScale[1];
    scale.downsampleMultiplier = parameters.downsampleMultiplier;
    const uint32_t native = nativeHeight != 0 ? nativeHeight : unknownNativeHeight;
    // With a native height of 240 the limit is 360 lines, so a 480-line pair at scale 4 × 4 and
    // multiplier 2 gets 2 × 2 and 1. Only the vertical scale is tested; the floor turns a
    // horizontal scale of 1.5 into 1 rather than 0.75.
    if (pairHeight >= (3 * native) >> 1 && scale.resolutionScale[1] >= 2.0f) {
        for (float& s : scale.resolutionScale) s = std::max(s / 2.0f, 1.0f);
        scale.downsampleMultiplier = std::max(scale.downsampleMultiplier / 2, 1u);
    }
    return scale;
}

bool prepareFramebufferPair(const FramebufferPair& pair, uint32_t nativeHeight, const FrameParameters& parameters,
                            FramebufferManager& framebuffers, RenderTargetManager& targets,
                            const RenderTarget* interpolationTarget, uint32_t targetCount, PreparedPair& prepared) {
    if (pair.colorArea.isNull()) return false;
    prepared = PreparedPair{};
    const uint32_t height = static_cast<uint32_t>(std::max(pair.colorArea.bottom(1), 0));
    prepared.scale = pairScale(parameters, height, nativeHeight);
    const FramebufferPair::ColorImage& color = pair.colorImage;
    if (pair.depthRead || pair.depthWrite || pair.isDepthClear) {
        // A depth clear carries its depth buffer in the colour image, so that address is looked up
        // as depth and no colour framebuffer is fetched.
        const uint32_t address = pair.isDepthClear ? color.address : pair.depthImageAddress;
        prepared.depthFramebuffer = &framebuffers.get(address, depthSiz, color.width, height);
        prepared.depthFramebuffer->usedAsDepth = true;
    }
    if (!pair.isDepthClear) {
        prepared.colorFramebuffer = &framebuffers.get(color.address, color.siz, color.width, height);
    }

    // One of the two is set by now: a depth clear has fetched the depth framebuffer, and other
    // pairs the colour one.
    const Framebuffer& sized = prepared.colorFramebuffer != nullptr ? *prepared.colorFramebuffer
                                                                    : *prepared.depthFramebuffer;
    const ScaledTargetSize size = computeScaledTargetSize(
        sized.width, sized.height, {prepared.scale.resolutionScale[0], prepared.scale.resolutionScale[1], 0.0f, 0.0f});
    prepared.targetWidth = size.width;
    prepared.targetHeight = size.height;
    prepared.misalignment = size.misalignment;
    const auto raise = [&prepared](const RenderTarget* target) {
        prepared.targetWidth = std::max(prepared.targetWidth, target->width);
        prepared.targetHeight = std::max(prepared.targetHeight, target->height);
    };
    if (prepared.colorFramebuffer != nullptr) {
        const Framebuffer& framebuffer = *prepared.colorFramebuffer;
        prepared.colorTarget =
            targets.get({framebuffer.address, framebuffer.width, framebuffer.siz, RenderTargetKey::Color});
        if (interpolationTarget != nullptr && prepared.colorTarget == interpolationTarget) {
            // Other colour targets keep the index 0 from the reset above.
            prepared.targetIndex = targetCount;
        }
        raise(prepared.colorTarget);
    }
    if (prepared.depthFramebuffer != nullptr) {
        const Framebuffer& framebuffer = *prepared.depthFramebuffer;
        prepared.depthTarget =
            targets.get({framebuffer.address, framebuffer.width, framebuffer.siz, RenderTargetKey::Depth});
        raise(prepared.depthTarget);
    }

    // When both targets exist, only the colour target receives the scale here.
    RenderTarget* scaled = prepared.colorTarget != nullptr ? prepared.colorTarget : prepared.depthTarget;
    scaled->resolutionScale = {prepared.scale.resolutionScale[0], prepared.scale.resolutionScale[1], 0.0f, 0.0f};
    scaled->downsampleMultiplier = prepared.scale.downsampleMultiplier;
    scaled->misalignment = prepared.misalignment;
    return true;
}

} // namespace Lumara
