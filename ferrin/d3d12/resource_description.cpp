/*
 * Fills the platform's resource descriptions from render descriptions. Buffers and textures each
 * start from a default record and overwrite the fields that matter to them, then turn usage flags
 * into the platform's resource flags. The heap type and a buffer's initial state are separate
 * functions, but they must agree: the platform ties upload and read-back heaps to particular
 * starting states.
 */
#include "ferrin/d3d12/resource_description.h"

#include "ferrin/d3d12/dxgi_formats.h"
#include "ferrin/render_alignment.h"

namespace ferrin {

D3D12HeapType toD3D12HeapType(RenderHeapType type) {
    switch (type) {
    case RenderHeapType::UPLOAD:
        return D3D12HeapType::UPLOAD;
    case RenderHeapType::READBACK:
        return D3D12HeapType::READBACK;
    case RenderHeapType::GPU_UPLOAD:
        return D3D12HeapType::GPU_UPLOAD;
    default:
        return D3D12HeapType::DEFAULT;
    }
}

D3D12ResourceDescription bufferResourceDescription(const RenderBufferDesc& desc) {
    // Height, depth, mip levels and sample count keep their defaults of 1, as the platform demands
    // for buffers.
    D3D12ResourceDescription resource;
    resource.dimension = D3D12ResourceDimension::BUFFER;
    // Constant buffer views must cover a multiple of 256 bytes, so a size of 100 becomes 256 and
    // 300 becomes 512, while other buffers keep their exact size.
    resource.width = (desc.flags & RenderBufferFlag::CONSTANT)
                         ? alignUp(desc.size, d3d12ConstantBufferAlignment)
                         : desc.size;
    resource.format = DxgiFormat::UNKNOWN;
    // The platform accepts buffers only with this layout and an UNKNOWN format.
    resource.layout = D3D12TextureLayout::ROW_MAJOR;
    // Acceleration structures and their scratch memory are written by the GPU through unordered
    // access, so either flag needs the permission even without UNORDERED_ACCESS.
    constexpr std::uint32_t unorderedAccess = RenderBufferFlag::ACCELERATION_STRUCTURE |
                                              RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH |
                                              RenderBufferFlag::UNORDERED_ACCESS;
    if (desc.flags & unorderedAccess) resource.flags = D3D12ResourceFlag::ALLOW_UNORDERED_ACCESS;
    return resource;
}

std::uint32_t bufferInitialState(const RenderBufferDesc& desc) {
    std::uint32_t state = (desc.flags & RenderBufferFlag::ACCELERATION_STRUCTURE)
                              ? D3D12ResourceState::RAYTRACING_ACCELERATION_STRUCTURE
                              : D3D12ResourceState::COMMON;
    // The platform requires GENERIC_READ for resources in upload heaps and COPY_DEST in read-back
    // heaps. COMMON is 0, so for an ordinary buffer the added bits are the whole state.
    if (desc.heapType == RenderHeapType::UPLOAD) state |= D3D12ResourceState::GENERIC_READ;
    if (desc.heapType == RenderHeapType::READBACK) state |= D3D12ResourceState::COPY_DEST;
    return state;
}

D3D12ResourceDescription textureResourceDescription(const RenderTextureDesc& desc) {
    D3D12ResourceDescription resource;
    switch (desc.dimension) {
    case RenderTextureDimension::TEXTURE_1D:
        resource.dimension = D3D12ResourceDimension::TEXTURE1D;
        break;
    case RenderTextureDimension::TEXTURE_2D:
        resource.dimension = D3D12ResourceDimension::TEXTURE2D;
        break;
    case RenderTextureDimension::TEXTURE_3D:
        resource.dimension = D3D12ResourceDimension::TEXTURE3D;
        break;
    default:
        resource.dimension = D3D12ResourceDimension::UNKNOWN;
        break;
    }
    resource.width = desc.width;
    resource.height = desc.height;
    // Only one of the two counts is used: a 3D texture of depth 32 stores 32 whatever its
    // arraySize, and a 2D array of 6 stores 6 whatever its depth.
    resource.depthOrArraySize = static_cast<std::uint16_t>(
        desc.dimension == RenderTextureDimension::TEXTURE_3D ? desc.depth : desc.arraySize);
    resource.mipLevels = static_cast<std::uint16_t>(desc.mipLevels);
    resource.format = toDxgiFormat(desc.format);
    resource.sampleCount = desc.multisampling.sampleCount;
    // UNKNOWN leaves the texel arrangement to the driver; ROW_MAJOR is used only on request.
    resource.layout = desc.textureArrangement == RenderTextureArrangement::ROW_MAJOR
                          ? D3D12TextureLayout::ROW_MAJOR
                          : D3D12TextureLayout::UNKNOWN;
    // The three permissions are independent and accumulate, so a texture can be both a render
    // target and open to unordered access.
    if (desc.flags & RenderTextureFlag::RENDER_TARGET)
        resource.flags |= D3D12ResourceFlag::ALLOW_RENDER_TARGET;
    if (desc.flags & RenderTextureFlag::DEPTH_TARGET)
        resource.flags |= D3D12ResourceFlag::ALLOW_DEPTH_STENCIL;
    if (desc.flags & RenderTextureFlag::UNORDERED_ACCESS) {
        resource.flags |= D3D12ResourceFlag::ALLOW_UNORDERED_ACCESS;
    }
    return resource;
}

} // namespace ferrin
