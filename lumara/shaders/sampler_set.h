// Ten samplers of one filter, one per pair of address modes (U first, then V), that the fixed passes
// and the raster pipelines take as immutable samplers.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_sampler.h"

#include <memory>

namespace Lumara {

struct SamplerSet {
    std::unique_ptr<ferrin::RenderSampler> wrapWrap;
    std::unique_ptr<ferrin::RenderSampler> wrapMirror;
    std::unique_ptr<ferrin::RenderSampler> wrapClamp;
    std::unique_ptr<ferrin::RenderSampler> mirrorWrap;
    std::unique_ptr<ferrin::RenderSampler> mirrorMirror;
    std::unique_ptr<ferrin::RenderSampler> mirrorClamp;
    std::unique_ptr<ferrin::RenderSampler> clampWrap;
    std::unique_ptr<ferrin::RenderSampler> clampMirror;
    std::unique_ptr<ferrin::RenderSampler> clampClamp;
    std::unique_ptr<ferrin::RenderSampler> borderBorder;

    // Creates the ten in field order: the given filter for minification and magnification, linear
    // mipmaps, W clamped, LOD bias -0.25, anisotropy 16 (on only when asked), opaque black border.
    void setup(ferrin::RenderDevice& device, ferrin::RenderFilter filter, bool anisotropyEnabled);
    // The description every sampler of a set is made from, for the given address modes.
    static ferrin::RenderSamplerDesc describe(ferrin::RenderFilter filter, bool anisotropyEnabled,
                                              ferrin::RenderTextureAddressMode addressU,
                                              ferrin::RenderTextureAddressMode addressV);
};

} // namespace Lumara
