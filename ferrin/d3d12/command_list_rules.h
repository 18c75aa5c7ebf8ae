// The arithmetic of command recording on this back end: push constants as root constants, vertex
// buffer strides, texture-copy locations, resolve modes, queue types and ray-dispatch regions.
#pragma once

#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/render_descriptions.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ferrin {

// The queue and list type of a render command-list type; empty for UNKNOWN (nothing is created).
std::optional<D3D12CommandListType> toD3D12CommandListType(RenderCommandListType type);

// A push-constant write: range k is root parameter k; counts and offsets are in 32-bit values,
// rounded up; size 0 means the whole range.
struct D3D12RootConstantsWrite {
    std::uint32_t rootParameterIndex = 0;
    std::uint32_t num32BitValues = 0;
    std::uint32_t destOffsetIn32BitValues = 0;
};

// Empty when the layout has no range of that index.
std::optional<D3D12RootConstantsWrite> rootConstantsWrite(const std::vector<RenderPushConstantRange>& ranges,
                                                          std::uint32_t rangeIndex, std::uint32_t offset,
                                                          std::uint32_t size);

// The stride of each of `count` vertex buffers bound from firstSlot: that of the first input slot,
// among the `count` records, whose index is the buffer's slot. A buffer without one gets 0 (and
// fails an assertion in debug builds): callers pass a record for every slot.
std::vector<std::uint32_t> vertexBufferStrides(std::uint32_t firstSlot, std::uint32_t count,
                                               const RenderInputSlot* inputSlots);

// A placed footprint as the platform takes it. Block-compressed formats have their width and
// height rounded up to whole 4x4 blocks and their pitch counted in blocks; rowWidth is in texels and
// chosen by the caller to meet the platform's pitch alignment.
struct D3D12PlacedFootprint {
    std::uint64_t offset = 0;
    std::uint32_t format = 0; // DXGI
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
    std::uint32_t rowPitch = 0;
};

D3D12PlacedFootprint placedFootprint(const RenderTextureCopyLocation::PlacedFootprint& footprint);

// The subresource index of a mip level of an array layer.
std::uint32_t subresourceIndex(std::uint32_t mipLevel, std::uint32_t arrayIndex, std::uint32_t mipLevels);

// MIN and MAX by name; AVERAGE and every higher value average.
D3D12ResolveMode toD3D12ResolveMode(RenderResolveMode mode);

// One group's region of the shader binding table for a ray dispatch: start 0 for an empty group.
struct D3D12ShaderTableRegion {
    std::uint64_t startAddress = 0;
    std::uint64_t size = 0;
    std::uint64_t stride = 0;
};

D3D12ShaderTableRegion shaderTableRegion(std::uint64_t tableAddress,
                                         const RenderShaderBindingGroupInfo& group);

} // namespace ferrin
