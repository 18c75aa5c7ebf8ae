// The Direct3D 12 sampler. It makes nothing on the GPU: it keeps the platform's sampler description,
// which descriptor sets write into the sampler heap and pipeline layouts turn into static samplers.
#pragma once

#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/render_descriptions.h"
#include "ferrin/render_sampler.h"

#include <cstdint>

namespace ferrin {

// The platform's sampler description, field for field and in its layout.
struct D3D12SamplerDescription {
    std::uint32_t filter = 0;
    D3D12TextureAddressMode addressU = D3D12TextureAddressMode::WRAP;
    D3D12TextureAddressMode addressV = D3D12TextureAddressMode::WRAP;
    D3D12TextureAddressMode addressW = D3D12TextureAddressMode::WRAP;
    float mipLODBias = 0.0f;
    std::uint32_t maxAnisotropy = 1;
    D3D12ComparisonFunc comparisonFunc = D3D12ComparisonFunc::NEVER;
    float borderColor[4] = {};
    float minLOD = 0.0f;
    float maxLOD = 0.0f;
};

// The platform's filter encoding for point (false) or linear (true) minification, magnification
// and mip filtering, with the comparison reduction when comparison is set.
constexpr std::uint32_t encodeBasicFilter(bool minLinear, bool magLinear, bool mipLinear, bool comparison) {
    return std::uint32_t(minLinear) << 4 | std::uint32_t(magLinear) << 2 | std::uint32_t(mipLinear) |
           std::uint32_t(comparison) << 7;
}

D3D12SamplerDescription samplerDescription(const RenderSamplerDesc& desc);

class D3D12Sampler final : public RenderSampler {
public:
    explicit D3D12Sampler(const RenderSamplerDesc& desc);

    const D3D12SamplerDescription& description() const { return description_; }
    RenderBorderColor borderColor() const { return borderColor_; }
    // The render description's shaderVisibility, as it was given.
    std::uint32_t shaderVisibility() const { return shaderVisibility_; }

private:
    D3D12SamplerDescription description_;
    RenderBorderColor borderColor_;
    std::uint32_t shaderVisibility_;
};

} // namespace ferrin
