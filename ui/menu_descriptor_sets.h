// The menu pipeline's two descriptor sets: set 0 with the fixed linear sampler, made once; set 1 with
// one texture, made for every texture and for the resolved multisampled image.
#pragma once

#include "lumara/shaders/descriptor_set_base.h"

namespace zanthui {

class MenuSamplerSet : public Lumara::DescriptorSetBase {
public:
    // Without a device only the description is made (for the pipeline layout).
    MenuSamplerSet(ferrin::RenderDevice* device, const ferrin::RenderSampler* sampler);

    std::uint32_t gSampler = 0;
};

class MenuTextureSet : public Lumara::DescriptorSetBase {
public:
    explicit MenuTextureSet(ferrin::RenderDevice* device);

    std::uint32_t gTexture = 0;
};

} // namespace zanthui
