// A pipeline layout as a root signature: the root parameters in the order this back end gives them
// (push-constant ranges, then per descriptor set a CBV/SRV/UAV table and a sampler table, then the
// root descriptors), the descriptor ranges of the tables, the static samplers, and the indices that
// command lists bind sets and root descriptors with.
#pragma once

#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/d3d12/sampler.h"
#include "ferrin/render_descriptions.h"

#include <cstdint>
#include <vector>

namespace ferrin {

// NumDescriptors of a boundless range.
inline constexpr std::uint32_t d3d12UnboundedDescriptorCount = 0xFFFFFFFF;

struct D3D12DescriptorRangeRecord {
    D3D12DescriptorRangeType rangeType = D3D12DescriptorRangeType::SRV;
    std::uint32_t numDescriptors = 0;
    std::uint32_t baseShaderRegister = 0;
    std::uint32_t registerSpace = 0;
    std::uint32_t offsetInDescriptorsFromTableStart = 0;
};

// Constants use shaderRegister, registerSpace and num32BitValues; a table uses its ranges
// (firstRange and rangeCount, in the layout's ranges); a root descriptor its register and space.
struct D3D12RootParameterRecord {
    D3D12RootParameterType type = D3D12RootParameterType::DESCRIPTOR_TABLE;
    std::uint32_t shaderRegister = 0;
    std::uint32_t registerSpace = 0;
    std::uint32_t num32BitValues = 0;
    std::uint32_t firstRange = 0;
    std::uint32_t rangeCount = 0;
    D3D12ShaderVisibility visibility = D3D12ShaderVisibility::ALL;
};

struct D3D12StaticSamplerRecord {
    D3D12SamplerDescription sampler; // its border colour is replaced by borderColor
    D3D12StaticBorderColor borderColor = D3D12StaticBorderColor::TRANSPARENT_BLACK;
    std::uint32_t shaderRegister = 0;
    std::uint32_t registerSpace = 0;
    D3D12ShaderVisibility visibility = D3D12ShaderVisibility::ALL;
};

struct D3D12RootDescriptorEntry {
    std::uint32_t rootParameterIndex = 0;
    RenderRootDescriptorType type = RenderRootDescriptorType::UNKNOWN;
};

struct D3D12RootSignatureLayout {
    std::vector<D3D12RootParameterRecord> parameters;
    std::vector<D3D12DescriptorRangeRecord> ranges;
    std::vector<D3D12StaticSamplerRecord> staticSamplers;
    std::uint32_t flags = D3D12RootSignatureFlag::NONE; // D3D12RootSignatureFlag set

    // Range k is root parameter k.
    std::vector<RenderPushConstantRange> pushConstantRanges;
    // Per set: the index its CBV/SRV/UAV table has (or would have), and likewise its sampler table.
    std::vector<std::uint32_t> setViewTableIndices;
    std::vector<std::uint32_t> setSamplerTableIndices;
    std::vector<D3D12RootDescriptorEntry> rootDescriptorEntries;
    std::uint32_t setCount = 0;
    std::uint32_t rootCount = 0;
};

// The immutable samplers of a range become static samplers at registers binding, binding + 1, ...;
// a null sampler in the array is skipped. The samplers are the device's D3D12Sampler objects.
D3D12RootSignatureLayout rootSignatureLayout(const RenderPipelineLayoutDesc& desc);

// CBV for constant buffers, UAV for the read-write kinds, SAMPLER for samplers, SRV for the rest.
D3D12DescriptorRangeType toD3D12DescriptorRangeType(RenderDescriptorRangeType type);

// The static border colour nearest the sampler's: opaque white, opaque black, else transparent black.
D3D12StaticBorderColor toD3D12StaticBorderColor(RenderBorderColor color);

// A sampler's shaderVisibility: 2 vertex, 3 geometry, 4 pixel, anything else all stages.
D3D12ShaderVisibility samplerShaderVisibility(std::uint32_t shaderVisibility);

} // namespace ferrin
