/*
 * Translates a render sampler description into the platform's record once, in the constructor. The
 * border colour and shader visibility are also kept as given, because the record holds the colour
 * only as four floats and has no field for visibility.
 */
#include "ferrin/d3d12/sampler.h"

#include "ferrin/d3d12/pipeline_translations.h"

namespace ferrin {

namespace {

// Values 1 to 5 are cast unchanged, so both enums must number these modes alike. Anything else,
// such as 0 or 6, becomes WRAP.
D3D12TextureAddressMode toD3D12AddressMode(RenderTextureAddressMode mode) {
    const auto value = static_cast<std::uint32_t>(mode);
    return value >= 1 && value <= 5 ? static_cast<D3D12TextureAddressMode>(value)
                                    : D3D12TextureAddressMode::WRAP;
}

} // namespace

D3D12SamplerDescription samplerDescription(const RenderSamplerDesc& desc) {
    D3D12SamplerDescription sampler;
    // Anisotropic filtering ignores minFilter, magFilter and mipmapMode. Otherwise they are
    // encoded: linear min and mag with point mips give 0x14, or 0x94 with comparison.
    if (desc.anisotropyEnabled) {
        sampler.filter =
            desc.comparisonEnabled ? D3D12Filter::COMPARISON_ANISOTROPIC : D3D12Filter::ANISOTROPIC;
    } else {
        sampler.filter =
            encodeBasicFilter(desc.minFilter == RenderFilter::LINEAR, desc.magFilter == RenderFilter::LINEAR,
                              desc.mipmapMode == RenderMipmapMode::LINEAR, desc.comparisonEnabled);
    }
    sampler.addressU = toD3D12AddressMode(desc.addressU);
    sampler.addressV = toD3D12AddressMode(desc.addressV);
    sampler.addressW = toD3D12AddressMode(desc.addressW);
    sampler.mipLODBias = desc.mipLODBias;
    // The render description defaults to 16 even with anisotropy off, so the value counts only
    // when it is enabled.
    sampler.maxAnisotropy = desc.anisotropyEnabled ? desc.maxAnisotropy : 1;
    sampler.comparisonFunc =
        desc.comparisonEnabled ? toD3D12ComparisonFunc(desc.comparisonFunc) : D3D12ComparisonFunc::NEVER;
    // OPAQUE_BLACK gives 0, 0, 0, 1 and OPAQUE_WHITE four ones; other values give four zeros.
    const float opaque = desc.borderColor == RenderBorderColor::OPAQUE_BLACK ||
                                 desc.borderColor == RenderBorderColor::OPAQUE_WHITE
                             ? 1.0f
                             : 0.0f;
    const float white = desc.borderColor == RenderBorderColor::OPAQUE_WHITE ? 1.0f : 0.0f;
    sampler.borderColor[0] = sampler.borderColor[1] = sampler.borderColor[2] = white;
    sampler.borderColor[3] = opaque;
    sampler.minLOD = desc.minLOD;
    sampler.maxLOD = desc.maxLOD;
    return sampler;
}

D3D12Sampler::D3D12Sampler(const RenderSamplerDesc& desc)
    : description_(samplerDescription(desc)), borderColor_(desc.borderColor),
      shaderVisibility_(desc.shaderVisibility) {}

} // namespace ferrin
