/*
 * Works out which view description belongs in a slot, without calling the platform. Buffers and
 * textures have separate entry points, and each chooses between a read view and an
 * unordered-access view by the slot's type. Buffer sizes are converted from bytes to elements
 * here, while texture views pass through describedView, which relies on viewDimension for the
 * shape. A result whose kind is still NONE means that nothing is to be written, and this is how
 * unsupported combinations are reported.
 */
#include "ferrin/d3d12/descriptor_writes.h"

#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/d3d12/dxgi_formats.h"
#include "ferrin/render_alignment.h"

namespace ferrin {

namespace {

using Kind = D3D12DescriptorWriteKind;
using Type = RenderDescriptorRangeType;

// Shared by the formatted, structured and raw cases, which differ in format, stride and flags. The
// caller passes the length already converted to elements.
D3D12BufferDescriptor bufferView(Kind kind, std::uint32_t format, std::uint64_t firstElement,
                                 std::uint64_t elements, std::uint32_t stride, std::uint32_t flags) {
    D3D12BufferDescriptor descriptor;
    descriptor.kind = kind;
    descriptor.format = format;
    descriptor.firstElement = firstElement;
    descriptor.numElements = static_cast<std::uint32_t>(elements);
    descriptor.structureByteStride = stride;
    descriptor.flags = flags;
    // Only a read view has a component mapping; for an unordered-access view the field stays 0.
    descriptor.componentMapping = kind == Kind::SRV ? d3d12DefaultComponentMapping : 0;
    return descriptor;
}

// The platform numbers the dimensions that both kinds of view have alike.
static_assert(std::uint32_t(D3D12UavDimension::TEXTURE1D) == std::uint32_t(D3D12SrvDimension::TEXTURE1D) &&
              std::uint32_t(D3D12UavDimension::TEXTURE1DARRAY) ==
                  std::uint32_t(D3D12SrvDimension::TEXTURE1DARRAY) &&
              std::uint32_t(D3D12UavDimension::TEXTURE2D) == std::uint32_t(D3D12SrvDimension::TEXTURE2D) &&
              std::uint32_t(D3D12UavDimension::TEXTURE2DARRAY) ==
                  std::uint32_t(D3D12SrvDimension::TEXTURE2DARRAY) &&
              std::uint32_t(D3D12UavDimension::TEXTURE3D) == std::uint32_t(D3D12SrvDimension::TEXTURE3D));

// The dimension of a read (SRV) or unordered-access (UAV) view; UNKNOWN where the kind has none.
// Unordered-access views have neither multisampled nor cube dimensions.
D3D12SrvDimension viewDimension(Kind kind, const RenderTextureDesc& texture,
                                const D3D12TextureViewDescription& view) {
    const bool read = kind == Kind::SRV;
    // Arrayness follows the view's own layer count, not the texture's, so a one-layer view of an
    // array texture gets the plain dimension.
    const bool array = view.arraySize >= 2;
    switch (view.dimension) {
    case RenderTextureViewDimension::TEXTURE_1D:
        return array ? D3D12SrvDimension::TEXTURE1DARRAY : D3D12SrvDimension::TEXTURE1D;
    case RenderTextureViewDimension::TEXTURE_2D:
        // An unordered-access view of a multisampled texture passes over this branch and gets the
        // ordinary 2D dimension.
        if (read && texture.multisampling.sampleCount >= 2) {
            return array ? D3D12SrvDimension::TEXTURE2DMSARRAY : D3D12SrvDimension::TEXTURE2DMS;
        }
        return array ? D3D12SrvDimension::TEXTURE2DARRAY : D3D12SrvDimension::TEXTURE2D;
    case RenderTextureViewDimension::TEXTURE_3D:
        return D3D12SrvDimension::TEXTURE3D;
    case RenderTextureViewDimension::TEXTURE_CUBE:
        if (!read) return D3D12SrvDimension::UNKNOWN;
        // One cube takes six faces, so 6 is still a single cube and 12 selects the array
        // dimension.
        return view.arraySize >= 7 ? D3D12SrvDimension::TEXTURECUBEARRAY : D3D12SrvDimension::TEXTURECUBE;
    default:
        return D3D12SrvDimension::UNKNOWN;
    }
}

// A view with a description; unordered-access views take no mip count and no component mapping, a
// cube array counts cubes.
D3D12TextureDescriptor describedView(Kind kind, const RenderTextureDesc& texture,
                                     const D3D12TextureViewDescription& view) {
    const D3D12SrvDimension dimension = viewDimension(kind, texture, view);
    // Returns before the kind is set, so a cube view in a read-write slot comes out as NONE and is
    // not written.
    if (dimension == D3D12SrvDimension::UNKNOWN) return {};
    D3D12TextureDescriptor descriptor;
    // Storing a D3D12SrvDimension value for an unordered-access view is valid because of the
    // equalities asserted above; viewDimension returns nothing outside them for that kind.
    descriptor.dimension = static_cast<std::uint32_t>(dimension);
    descriptor.kind = kind;
    descriptor.format = view.format;
    descriptor.mostDetailedMip = view.mipSlice;
    descriptor.firstArraySlice = view.arrayIndex;
    descriptor.arraySize = view.arraySize;
    if (kind == Kind::SRV) {
        descriptor.componentMapping = view.componentMapping;
        descriptor.mipLevels = view.mipLevels;
        if (dimension == D3D12SrvDimension::TEXTURECUBEARRAY) {
            // Twelve faces become 2 cubes. firstArraySlice is not divided, because it keeps
            // counting faces.
            descriptor.arraySize = view.arraySize / 6;
        }
    }
    return descriptor;
}

} // namespace

D3D12BufferDescriptor bufferDescriptor(RenderDescriptorRangeType slotType, std::uint64_t bufferSize,
                                       std::uint64_t size, const RenderBufferStructuredView* structuredView,
                                       const RenderFormat* formattedViewFormat) {
    // From here on, bytes is the length to view, and each case below converts it to its own unit.
    const std::uint64_t bytes = size != 0 ? size : bufferSize;
    switch (slotType) {
    case Type::CONSTANT_BUFFER: {
        D3D12BufferDescriptor descriptor;
        descriptor.kind = Kind::CBV;
        // Constant buffer views must have a size that is a multiple of 256 bytes, so 100 becomes
        // 256 and 300 becomes 512.
        descriptor.sizeInBytes = alignUp(bytes, d3d12ConstantBufferAlignment);
        return descriptor;
    }
    case Type::FORMATTED_BUFFER:
    case Type::READ_WRITE_FORMATTED_BUFFER: {
        if (formattedViewFormat == nullptr) return {};
        const Kind kind = slotType == Type::FORMATTED_BUFFER ? Kind::SRV : Kind::UAV;
        // The division rounds down, so a partial element at the end is left out of the view. The
        // stride stays 0 because the format gives the element size.
        return bufferView(kind, toDxgiFormat(*formattedViewFormat), 0,
                          bytes / renderFormatSize(*formattedViewFormat), 0, D3D12BufferViewFlag::NONE);
    }
    case Type::STRUCTURED_BUFFER:
    case Type::READ_WRITE_STRUCTURED_BUFFER: {
        // The stride is the divisor below, so a zero has to be turned away before the division.
        if (structuredView == nullptr || structuredView->structureByteStride == 0) return {};
        const Kind kind = slotType == Type::STRUCTURED_BUFFER ? Kind::SRV : Kind::UAV;
        // A structured view describes its elements by stride, and so its format is UNKNOWN. With
        // 1024 bytes and a stride of 16 it has 64 elements.
        return bufferView(kind, DxgiFormat::UNKNOWN, structuredView->firstElement,
                          bytes / structuredView->structureByteStride, structuredView->structureByteStride,
                          D3D12BufferViewFlag::NONE);
    }
    case Type::BYTE_ADDRESS_BUFFER:
    case Type::READ_WRITE_BYTE_ADDRESS_BUFFER: {
        const Kind kind = slotType == Type::BYTE_ADDRESS_BUFFER ? Kind::SRV : Kind::UAV;
        // Raw views are addressed in 32-bit words, which is why the format is R32_TYPELESS and the
        // count is bytes / 4: 1024 bytes give 256 elements. Direct3D 12 requires that format
        // together with the RAW flag.
        return bufferView(kind, DxgiFormat::R32_TYPELESS, 0, bytes / 4, 0, D3D12BufferViewFlag::RAW);
    }
    default:
        return {};
    }
}

D3D12TextureDescriptor textureDescriptor(RenderDescriptorRangeType slotType, const RenderTextureDesc* texture,
                                         const D3D12TextureViewDescription* view) {
    if (slotType == Type::TEXTURE) {
        // With no resource to take them from, the format and dimension of a null descriptor have
        // to be spelled out. This check also comes before the view is looked at, so a view passed
        // without a texture is ignored.
        if (texture == nullptr) {
            D3D12TextureDescriptor descriptor;
            descriptor.kind = Kind::SRV;
            descriptor.nullResource = true;
            descriptor.format = DxgiFormat::R32_FLOAT;
            descriptor.dimension = static_cast<std::uint32_t>(D3D12SrvDimension::TEXTURE2D);
            descriptor.componentMapping = d3d12DefaultComponentMapping;
            return descriptor;
        }
        if (view == nullptr) {
            D3D12TextureDescriptor descriptor;
            descriptor.kind = Kind::SRV;
            // The other fields stay at 0 because a default view is written without a description,
            // which leaves the platform to derive them from the resource.
            descriptor.defaultView = true;
            return descriptor;
        }
        return describedView(Kind::SRV, *texture, *view);
    }
    // A missing texture fails this condition and falls through to the empty result, unlike a read
    // slot, which gets a null descriptor.
    if (slotType == Type::READ_WRITE_TEXTURE && texture != nullptr) {
        if (view == nullptr) {
            D3D12TextureDescriptor descriptor;
            descriptor.kind = Kind::UAV;
            descriptor.defaultView = true;
            return descriptor;
        }
        return describedView(Kind::UAV, *texture, *view);
    }
    return {};
}

} // namespace ferrin
