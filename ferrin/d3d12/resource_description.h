// The platform's description of a buffer or texture resource as the back end fills it from a render
// description, with the heap it is placed in and the state it starts in.
#pragma once

#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/render_descriptions.h"

#include <cstdint>

namespace ferrin {

// The fields of the platform's resource description; alignment is always 0 (the default) and the
// sample quality 0.
struct D3D12ResourceDescription {
    D3D12ResourceDimension dimension = D3D12ResourceDimension::UNKNOWN;
    std::uint64_t width = 0;
    std::uint32_t height = 1;
    std::uint16_t depthOrArraySize = 1;
    std::uint16_t mipLevels = 1;
    std::uint32_t format = 0; // DXGI
    std::uint32_t sampleCount = 1;
    D3D12TextureLayout layout = D3D12TextureLayout::UNKNOWN;
    std::uint32_t flags = D3D12ResourceFlag::NONE; // D3D12ResourceFlag set
};

// UPLOAD, READBACK and GPU_UPLOAD keep their names; every other value is DEFAULT.
D3D12HeapType toD3D12HeapType(RenderHeapType type);

// A buffer: a row-major run of bytes, rounded up to 256 for constant buffers; unordered access is
// allowed for unordered-access and acceleration-structure buffers (and their scratch).
D3D12ResourceDescription bufferResourceDescription(const RenderBufferDesc& desc);

// RAYTRACING_ACCELERATION_STRUCTURE for acceleration-structure buffers, else COMMON; an upload
// buffer adds GENERIC_READ and a read-back buffer COPY_DEST.
std::uint32_t bufferInitialState(const RenderBufferDesc& desc);

// A texture; it starts in COMMON. Depth and array size share one 16-bit field (depth for 3D).
D3D12ResourceDescription textureResourceDescription(const RenderTextureDesc& desc);

} // namespace ferrin
