/*
 * Translates the render interface's command arguments into the numbers that Direct3D 12 calls
 * take. The functions keep no state and depend only on their arguments, so they need no order
 * among themselves. An unknown list type or a push-constant range outside the layout gives an
 * empty optional, which the caller has to check before recording.
 */
#include "ferrin/d3d12/command_list_rules.h"

#include "ferrin/d3d12/dxgi_formats.h"
#include "ferrin/render_format.h"

#include <cassert>

namespace ferrin {

std::optional<D3D12CommandListType> toD3D12CommandListType(RenderCommandListType type) {
    switch (type) {
    case RenderCommandListType::DIRECT:
        return D3D12CommandListType::DIRECT;
    case RenderCommandListType::COMPUTE:
        return D3D12CommandListType::COMPUTE;
    case RenderCommandListType::COPY:
        return D3D12CommandListType::COPY;
    default:
        return std::nullopt;
    }
}

std::optional<D3D12RootConstantsWrite> rootConstantsWrite(const std::vector<RenderPushConstantRange>& ranges,
                                                          std::uint32_t rangeIndex, std::uint32_t offset,
                                                          std::uint32_t size) {
    if (rangeIndex >= ranges.size()) return std::nullopt;
    // Size 0 is replaced before the rounding, so a whole 64-byte range gives 16 values. Ten bytes
    // at offset 16 give 3 values starting at value 4.
    const std::uint32_t bytes = size != 0 ? size : ranges[rangeIndex].size;
    return D3D12RootConstantsWrite{rangeIndex, (bytes + 3) / 4, (offset + 3) / 4};
}

std::vector<std::uint32_t> vertexBufferStrides(std::uint32_t firstSlot, std::uint32_t count,
                                               const RenderInputSlot* inputSlots) {
    std::vector<std::uint32_t> strides(count, 0);
    for (std::uint32_t k = 0; k < count; ++k) {
        bool found = false;
        // Records are matched by their slot index, not by position, so they may come in any order:
        // with firstSlot 2, buffer 1 looks for index 3. The null test keeps the loop from reading
        // a missing array.
        for (std::uint32_t s = 0; s < count && inputSlots != nullptr; ++s) {
            if (inputSlots[s].index == firstSlot + k) {
                strides[k] = inputSlots[s].stride;
                found = true;
                break;
            }
        }
        assert(found && "a vertex buffer is bound without an input slot for its slot");
        (void)found;
    }
    return strides;
}

D3D12PlacedFootprint placedFootprint(const RenderTextureCopyLocation::PlacedFootprint& footprint) {
    D3D12PlacedFootprint placed;
    placed.offset = footprint.offset;
    placed.format = toDxgiFormat(footprint.format);
    placed.depth = footprint.depth;
    const std::uint32_t size = renderFormatSize(footprint.format);
    if (isBlockCompressedFormat(footprint.format)) {
        // Adding 3 before the integer division rounds up: a 10x5 region becomes 12x8.
        placed.width = (footprint.width + 3) / 4 * 4;
        placed.height = (footprint.height + 3) / 4 * 4;
        // The format size counts per 4x4 block here and per texel in the other branch. With
        // 16-byte blocks, a rowWidth of 256 is 64 blocks, or 1024 bytes.
        placed.rowPitch = size * ((footprint.rowWidth + 3) / 4);
    } else {
        placed.width = footprint.width;
        placed.height = footprint.height;
        placed.rowPitch = size * footprint.rowWidth;
    }
    return placed;
}

std::uint32_t subresourceIndex(std::uint32_t mipLevel, std::uint32_t arrayIndex, std::uint32_t mipLevels) {
    // The mips of one layer are adjacent: with 5 mips per layer, mip 2 of layer 3 is 2 + 5 * 3 =
    // 17.
    return mipLevel + mipLevels * arrayIndex;
}

D3D12ResolveMode toD3D12ResolveMode(RenderResolveMode mode) {
    switch (mode) {
    case RenderResolveMode::MIN:
        return D3D12ResolveMode::MIN;
    case RenderResolveMode::MAX:
        return D3D12ResolveMode::MAX;
    default:
        return D3D12ResolveMode::AVERAGE;
    }
}

D3D12ShaderTableRegion shaderTableRegion(std::uint64_t tableAddress,
                                         const RenderShaderBindingGroupInfo& group) {
    D3D12ShaderTableRegion region;
    if (group.size != 0) {
        // The stride is widened so that the product is computed in 64 bits. A table at 0x10000
        // with offset 256, stride 64 and startIndex 2 starts at 0x10180.
        region.startAddress = tableAddress + group.offset + std::uint64_t(group.stride) * group.startIndex;
    }
    region.size = group.size;
    region.stride = group.stride;
    return region;
}

} // namespace ferrin
