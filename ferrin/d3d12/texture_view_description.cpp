/*
 * Resolves a texture view against its texture into plain values: the requested mip and layer
 * counts are cut to what the texture has, and the four channel choices are packed into one
 * integer.
 */
#include "ferrin/d3d12/texture_view_description.h"

#include "ferrin/d3d12/dxgi_formats.h"

#include <algorithm>

namespace ferrin {

namespace {

// The result is the three-bit code of one channel; ownChannel is what an identity mapping resolves
// to.
std::uint32_t componentSource(RenderSwizzle swizzle, std::uint32_t ownChannel) {
    switch (swizzle) {
    case RenderSwizzle::ZERO:
        return 4;
    case RenderSwizzle::ONE:
        return 5;
    case RenderSwizzle::R:
        return 0;
    case RenderSwizzle::G:
        return 1;
    case RenderSwizzle::B:
        return 2;
    case RenderSwizzle::A:
        return 3;
    default:
        return ownChannel;
    }
}

// The comparison comes first because the unsigned subtraction would wrap. With 10 mips, first 3
// and an all-ones request give 7; first 10 gives 0.
std::uint32_t remaining(std::uint32_t total, std::uint32_t first, std::uint32_t requested) {
    return first < total ? std::min(total - first, requested) : 0;
}

} // namespace

D3D12TextureViewDescription textureViewDescription(const RenderTextureDesc& texture,
                                                   const RenderTextureViewDesc& view) {
    D3D12TextureViewDescription description;
    // The format comes from the view, not from the texture.
    description.format = toDxgiShaderReadFormat(view.format);
    description.dimension = view.dimension;
    description.mipLevels = remaining(texture.mipLevels, view.mipSlice, view.mipLevels);
    description.mipSlice = view.mipSlice;
    description.arraySize = remaining(texture.arraySize, view.arrayIndex, view.arraySize);
    description.arrayIndex = view.arrayIndex;
    description.componentMapping = shaderComponentMapping(view.componentMapping);
    return description;
}

std::uint32_t shaderComponentMapping(const RenderComponentMapping& mapping) {
    // An identity mapping gives 0 | 8 | 128 | 1536 | 0x1000 = 0x1688.
    return componentSource(mapping.r, 0) | componentSource(mapping.g, 1) << 3 |
           componentSource(mapping.b, 2) << 6 | componentSource(mapping.a, 3) << 9 | 0x1000;
}

} // namespace ferrin
