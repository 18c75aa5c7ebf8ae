/*
 * Each constructor declares its binding before it calls create, and keeps the index the
 * declaration returned for callers to use.
 */
#include "ui/menu_descriptor_sets.h"

namespace zanthui {

MenuSamplerSet::MenuSamplerSet(ferrin::RenderDevice* device, const ferrin::RenderSampler* sampler) {
    gSampler = addImmutableSampler(1, &sampler, 1);
    create(device);
}

MenuTextureSet::MenuTextureSet(ferrin::RenderDevice* device) {
    gTexture = addRange(ferrin::RenderDescriptorRangeType::TEXTURE, 1, 2);
    create(device);
}

} // namespace zanthui
