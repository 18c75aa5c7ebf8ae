/*
 * Builds shader binding table contents in two steps. The bound sets' GPU handles are first
 * gathered into one row of root arguments, then that same row is copied behind the shader
 * identifier of every record. The row's length also determines the record stride, so it must match
 * the root parameter count of the pipeline's layout.
 */
#include "ferrin/d3d12/shader_binding_table.h"

#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/render_alignment.h"
#include "ferrin/shader_binding_records.h"

#include <algorithm>
#include <cstring>

namespace ferrin {

// Three root arguments need 32 + 24 = 56 bytes and give a stride of 64; five need 72 and give 128.
std::uint32_t d3d12ShaderRecordStride(std::uint32_t rootCount) {
    return static_cast<std::uint32_t>(
        alignUp(d3d12ShaderIdentifierSize + 8ull * rootCount, d3d12ShaderTableAlignment));
}

std::vector<std::uint64_t> shaderRecordRootArguments(std::uint32_t rootCount,
                                                     const std::vector<std::uint32_t>& setViewTableIndices,
                                                     const std::vector<std::uint32_t>& setSamplerTableIndices,
                                                     const std::vector<D3D12ShaderRecordSet>& sets) {
    std::vector<std::uint64_t> arguments(rootCount, 0);
    // The shorter index list sets the limit, so both lookups at j stay in range.
    const std::size_t setCount = std::min(setViewTableIndices.size(), setSamplerTableIndices.size());
    for (std::size_t j = 0; j < setCount && j < sets.size(); ++j) {
        const D3D12ShaderRecordSet& set = sets[j];
        if (!set.present) continue;
        // An index at or beyond rootCount is skipped, leaving the row's other arguments untouched.
        if (set.hasViews && setViewTableIndices[j] < rootCount) {
            arguments[setViewTableIndices[j]] = set.viewTableHandle;
        }
        if (set.hasSamplers && setSamplerTableIndices[j] < rootCount) {
            arguments[setSamplerTableIndices[j]] = set.samplerTableHandle;
        }
    }
    return arguments;
}

bool layoutD3D12ShaderBindingTable(const RenderShaderBindingGroups& groups,
                                   const std::vector<D3D12ShaderIdentifier>& identifiers,
                                   const std::vector<std::uint64_t>& rootArguments,
                                   RenderShaderBindingTableInfo& info) {
    const std::uint32_t stride = d3d12ShaderRecordStride(static_cast<std::uint32_t>(rootArguments.size()));
    return layoutShaderBindingRecords(
        groups, stride, static_cast<std::uint32_t>(identifiers.size()),
        [&](std::uint8_t* record, std::uint32_t program) {
            // The index is not checked here; the identifier count passed alongside this callback
            // bounds it.
            std::memcpy(record, identifiers[program].data(), d3d12ShaderIdentifierSize);
            // An empty vector's data() may be null, which must not reach memcpy.
            if (!rootArguments.empty()) {
                std::memcpy(record + d3d12ShaderIdentifierSize, rootArguments.data(),
                            rootArguments.size() * sizeof(std::uint64_t));
            }
        },
        info);
}

} // namespace ferrin
