// What a descriptor set writes into a slot on this back end: the kind of descriptor and the fields of
// its view description, by the slot's type and what is bound. The platform call itself (and the GPU
// address of a constant buffer) is the device's.
#pragma once

#include "ferrin/d3d12/texture_view_description.h"
#include "ferrin/render_descriptions.h"

#include <cstdint>

namespace ferrin {

enum class D3D12DescriptorWriteKind { NONE, CBV, SRV, UAV };

struct D3D12BufferDescriptor {
    D3D12DescriptorWriteKind kind = D3D12DescriptorWriteKind::NONE;
    std::uint64_t sizeInBytes = 0; // a constant buffer view's, rounded up to 256
    std::uint32_t format = 0;      // DXGI
    std::uint64_t firstElement = 0;
    std::uint32_t numElements = 0;
    std::uint32_t structureByteStride = 0;
    std::uint32_t flags = 0; // D3D12BufferViewFlag set
    std::uint32_t componentMapping = 0;
};

// A buffer bound to a slot of slotType: size is the bytes to view (0: bufferSize). Formatted slots
// need a formatted view's format, structured slots a structured view with a stride: without it
// nothing is written rather than a view of garbage elements.
D3D12BufferDescriptor bufferDescriptor(RenderDescriptorRangeType slotType, std::uint64_t bufferSize,
                                       std::uint64_t size, const RenderBufferStructuredView* structuredView,
                                       const RenderFormat* formattedViewFormat);

struct D3D12TextureDescriptor {
    D3D12DescriptorWriteKind kind = D3D12DescriptorWriteKind::NONE;
    bool defaultView = false;    // the resource's own view, written without a description
    bool nullResource = false;   // a null descriptor that reads zero
    std::uint32_t dimension = 0; // D3D12SrvDimension or D3D12UavDimension
    std::uint32_t format = 0;    // DXGI
    std::uint32_t componentMapping = 0;
    std::uint32_t mostDetailedMip = 0; // the mip slice of an unordered-access view
    std::uint32_t mipLevels = 0;
    std::uint32_t firstArraySlice = 0; // the first 2D face of a cube array
    std::uint32_t arraySize = 0;       // the number of cubes of a cube array
};

// A texture (may be null) with its view (may be null) bound to a slot of slotType: only TEXTURE
// (read) and READ_WRITE_TEXTURE (unordered access) slots are written. An empty read slot gets a null
// descriptor; an empty read-write slot is left alone.
D3D12TextureDescriptor textureDescriptor(RenderDescriptorRangeType slotType, const RenderTextureDesc* texture,
                                         const D3D12TextureViewDescription* view);

} // namespace ferrin
