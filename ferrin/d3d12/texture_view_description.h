// What a texture view reads of its texture on this back end: the format shaders see, the clamped mip
// and layer ranges, and the platform's encoding of the component mapping.
#pragma once

#include "ferrin/render_descriptions.h"

#include <cstdint>

namespace ferrin {

struct D3D12TextureViewDescription {
    std::uint32_t format = 0; // DXGI, as shaders read it (toDxgiShaderReadFormat)
    RenderTextureViewDimension dimension = RenderTextureViewDimension::UNKNOWN;
    std::uint32_t mipLevels = 0; // what is left of the texture from mipSlice, at most the requested count
    std::uint32_t mipSlice = 0;
    std::uint32_t arraySize = 0; // likewise from arrayIndex
    std::uint32_t arrayIndex = 0;
    std::uint32_t componentMapping = 0;
};

// A first mip or layer beyond the texture leaves a count of 0 rather than wrapping around.
D3D12TextureViewDescription textureViewDescription(const RenderTextureDesc& texture,
                                                   const RenderTextureViewDesc& view);

// Each channel's source (its own channel for IDENTITY and unknown values, 4 for ZERO, 5 for ONE)
// in three bits: r | g << 3 | b << 6 | a << 9 | 0x1000.
std::uint32_t shaderComponentMapping(const RenderComponentMapping& mapping);

} // namespace ferrin
