// The shader binding table of this back end: each record is a 32-byte shader identifier followed by
// one 8-byte root argument per root parameter of the pipeline's layout, in which the descriptor
// tables of the bound sets are given by the GPU handles of their first descriptors.
#pragma once

#include "ferrin/render_records.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ferrin {

using D3D12ShaderIdentifier = std::array<std::uint8_t, 32>;

// 32 + 8 x rootCount, rounded up to the table alignment of 64.
std::uint32_t d3d12ShaderRecordStride(std::uint32_t rootCount);

// One descriptor set as a shader record's root arguments see it: present when the caller gave a set
// at that index (and the set's runs were allocated), with the GPU handles of the first descriptor of
// each run that it has.
struct D3D12ShaderRecordSet {
    bool present = false;
    bool hasViews = false;
    std::uint64_t viewTableHandle = 0;
    bool hasSamplers = false;
    std::uint64_t samplerTableHandle = 0;
};

// The row of rootCount arguments (zero where nothing is bound): set j's handles at its entries of
// setViewTableIndices and setSamplerTableIndices, for the sets below the layout's set count.
std::vector<std::uint64_t> shaderRecordRootArguments(std::uint32_t rootCount,
                                                     const std::vector<std::uint32_t>& setViewTableIndices,
                                                     const std::vector<std::uint32_t>& setSamplerTableIndices,
                                                     const std::vector<D3D12ShaderRecordSet>& sets);

// Lays out the table: every record gets its program's identifier and then the argument row. False
// (the info unchanged) when a program index has no identifier.
bool layoutD3D12ShaderBindingTable(const RenderShaderBindingGroups& groups,
                                   const std::vector<D3D12ShaderIdentifier>& identifiers,
                                   const std::vector<std::uint64_t>& rootArguments,
                                   RenderShaderBindingTableInfo& info);

} // namespace ferrin
