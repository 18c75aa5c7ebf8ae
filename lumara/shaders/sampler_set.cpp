/*
 * Fills a set of samplers that differ only in how U and V are addressed: setup runs describe once
 * per address pair and keeps what the device returns, so every other sampling property is decided
 * in describe.
 */
#include "lumara/shaders/sampler_set.h"

#include <cfloat>

namespace Lumara {

ferrin::RenderSamplerDesc SamplerSet::describe(ferrin::RenderFilter filter, bool anisotropyEnabled,
                                               ferrin::RenderTextureAddressMode addressU,
                                               ferrin::RenderTextureAddressMode addressV) {
    ferrin::RenderSamplerDesc desc;
    desc.minFilter = filter;
    desc.magFilter = filter;
    desc.mipmapMode = ferrin::RenderMipmapMode::LINEAR;
    desc.addressU = addressU;
    desc.addressV = addressV;
    desc.addressW = ferrin::RenderTextureAddressMode::CLAMP;
    desc.mipLODBias = -0.25f;
    desc.maxAnisotropy = 16;
    desc.anisotropyEnabled = anisotropyEnabled;
    desc.comparisonEnabled = false;
    desc.borderColor = ferrin::RenderBorderColor::OPAQUE_BLACK;
    desc.minLOD = 0.0f;
    // FLT_MAX puts no upper limit on the mip level, so textures with any number of levels can
    // share a sampler.
    desc.maxLOD = FLT_MAX;
    return desc;
}

void SamplerSet::setup(ferrin::RenderDevice& device, ferrin::RenderFilter filter, bool anisotropyEnabled) {
    using Mode = ferrin::RenderTextureAddressMode;
    auto make = [&](Mode u, Mode v) { return device.createSampler(describe(filter, anisotropyEnabled, u, v)); };
    // Assigning to a field destroys the sampler it held, so a second setup call invalidates raw
    // pointers taken after the first.
    wrapWrap = make(Mode::WRAP, Mode::WRAP);
    wrapMirror = make(Mode::WRAP, Mode::MIRROR);
    wrapClamp = make(Mode::WRAP, Mode::CLAMP);
    mirrorWrap = make(Mode::MIRROR, Mode::WRAP);
    mirrorMirror = make(Mode::MIRROR, Mode::MIRROR);
    mirrorClamp = make(Mode::MIRROR, Mode::CLAMP);
    clampWrap = make(Mode::CLAMP, Mode::WRAP);
    clampMirror = make(Mode::CLAMP, Mode::MIRROR);
    clampClamp = make(Mode::CLAMP, Mode::CLAMP);
    borderBorder = make(Mode::BORDER, Mode::BORDER);
}

} // namespace Lumara
