/*
 * Flattens a pipeline layout into the arrays a root signature is built from. Parameters are
 * appended in a fixed order, and their positions are the root indices used for binding, so each
 * index is taken from the current size of the parameter list just before its parameter is added.
 * Descriptor ranges of all sets share one array, and a table parameter refers to its own stretch
 * of it by start and count. Immutable samplers bypass the tables and become static samplers.
 */
#include "ferrin/d3d12/root_signature_layout.h"

#include "ferrin/d3d12/descriptor_set_layout.h"

namespace ferrin {

D3D12DescriptorRangeType toD3D12DescriptorRangeType(RenderDescriptorRangeType type) {
    switch (type) {
    case RenderDescriptorRangeType::CONSTANT_BUFFER:
        return D3D12DescriptorRangeType::CBV;
    case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_TEXTURE:
    case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER:
        return D3D12DescriptorRangeType::UAV;
    case RenderDescriptorRangeType::SAMPLER:
        return D3D12DescriptorRangeType::SAMPLER;
    // Every type not listed above is treated as a read-only view.
    default:
        return D3D12DescriptorRangeType::SRV;
    }
}

D3D12StaticBorderColor toD3D12StaticBorderColor(RenderBorderColor color) {
    switch (color) {
    case RenderBorderColor::OPAQUE_WHITE:
        return D3D12StaticBorderColor::OPAQUE_WHITE;
    case RenderBorderColor::OPAQUE_BLACK:
        return D3D12StaticBorderColor::OPAQUE_BLACK;
    default:
        return D3D12StaticBorderColor::TRANSPARENT_BLACK;
    }
}

D3D12ShaderVisibility samplerShaderVisibility(std::uint32_t shaderVisibility) {
    switch (shaderVisibility) {
    case 2:
        return D3D12ShaderVisibility::VERTEX;
    case 3:
        return D3D12ShaderVisibility::GEOMETRY;
    case 4:
        return D3D12ShaderVisibility::PIXEL;
    default:
        return D3D12ShaderVisibility::ALL;
    }
}

namespace {

void addStaticSamplers(const RenderDescriptorRange& range, std::uint32_t space,
                       D3D12RootSignatureLayout& layout) {
    for (std::uint32_t k = 0; k < range.count; ++k) {
        // The array holds untyped or base pointers, and the cast is unchecked, so each non-null
        // entry must really be a D3D12Sampler.
        const auto* sampler = static_cast<const D3D12Sampler*>(range.immutableSampler[k]);
        if (sampler == nullptr) continue;
        D3D12StaticSamplerRecord record;
        record.sampler = sampler->description();
        record.borderColor = toD3D12StaticBorderColor(sampler->borderColor());
        // The register follows the array position, so a skipped null leaves a gap: binding 4 with
        // three entries and a null in the middle fills registers 4 and 6.
        record.shaderRegister = range.binding + k;
        record.registerSpace = space;
        record.visibility = samplerShaderVisibility(sampler->shaderVisibility());
        layout.staticSamplers.push_back(record);
    }
}

// Adds a descriptor-table parameter over the ranges [first, end of ranges) when there are any.
void addTable(std::uint32_t firstRange, D3D12RootSignatureLayout& layout) {
    // The table's ranges must already be at the end of layout.ranges, because everything from
    // firstRange onwards is counted as belonging to it.
    const auto rangeCount = static_cast<std::uint32_t>(layout.ranges.size()) - firstRange;
    // A table without ranges gets no parameter, so later parameters move down by one.
    if (rangeCount == 0) return;
    D3D12RootParameterRecord parameter;
    parameter.type = D3D12RootParameterType::DESCRIPTOR_TABLE;
    parameter.firstRange = firstRange;
    parameter.rangeCount = rangeCount;
    layout.parameters.push_back(parameter);
}

void addSet(const RenderDescriptorSetDesc& set, std::uint32_t space, D3D12RootSignatureLayout& layout) {
    // The platform does not allow samplers in the same table as other views, so the ranges are
    // split in two while keeping their order within each.
    std::vector<D3D12DescriptorRangeRecord> viewRanges;
    std::vector<D3D12DescriptorRangeRecord> samplerRanges;
    for (std::uint32_t r = 0; r < set.descriptorRangesCount; ++r) {
        const RenderDescriptorRange& range = set.descriptorRanges[r];
        const D3D12DescriptorRun run = descriptorRunOf(range);
        // Static samplers take no place in a table, so this range adds nothing to the offsets of
        // those after it.
        if (run == D3D12DescriptorRun::STATIC) {
            addStaticSamplers(range, space, layout);
            continue;
        }
        std::vector<D3D12DescriptorRangeRecord>& table =
            run == D3D12DescriptorRun::SAMPLER ? samplerRanges : viewRanges;
        // Only the set's final range can be boundless. No range follows it, so the unbounded count
        // never enters an offset sum.
        const bool boundless = set.lastRangeIsBoundless && r + 1 == set.descriptorRangesCount;
        D3D12DescriptorRangeRecord record;
        record.rangeType = toD3D12DescriptorRangeType(range.type);
        record.numDescriptors = boundless ? d3d12UnboundedDescriptorCount : range.count;
        record.baseShaderRegister = range.binding;
        record.registerSpace = space;
        // Each range starts where the previous one in the same table ends: counts 3, 2 and 4 give
        // offsets 0, 3 and 5. View and sampler tables count separately.
        record.offsetInDescriptorsFromTableStart =
            table.empty() ? 0 : table.back().offsetInDescriptorsFromTableStart + table.back().numDescriptors;
        table.push_back(record);
    }

    // The index is stored before addTable runs and even if it adds nothing. For a set without
    // views, this and the sampler index below are equal, so a stored index does not prove that the
    // table exists.
    layout.setViewTableIndices.push_back(static_cast<std::uint32_t>(layout.parameters.size()));
    const auto firstView = static_cast<std::uint32_t>(layout.ranges.size());
    layout.ranges.insert(layout.ranges.end(), viewRanges.begin(), viewRanges.end());
    addTable(firstView, layout);
    layout.setSamplerTableIndices.push_back(static_cast<std::uint32_t>(layout.parameters.size()));
    // Taken after the view ranges are in, so the sampler table starts just past them.
    const auto firstSampler = static_cast<std::uint32_t>(layout.ranges.size());
    layout.ranges.insert(layout.ranges.end(), samplerRanges.begin(), samplerRanges.end());
    addTable(firstSampler, layout);
}

D3D12RootParameterType rootDescriptorParameterType(RenderRootDescriptorType type) {
    switch (type) {
    case RenderRootDescriptorType::SHADER_RESOURCE:
        return D3D12RootParameterType::SRV;
    case RenderRootDescriptorType::UNORDERED_ACCESS:
        return D3D12RootParameterType::UAV;
    default:
        return D3D12RootParameterType::CBV;
    }
}

} // namespace

D3D12RootSignatureLayout rootSignatureLayout(const RenderPipelineLayoutDesc& desc) {
    D3D12RootSignatureLayout layout;
    // Push constants go first, which is what makes range k root parameter k; adding any parameter
    // earlier would break that.
    for (std::uint32_t i = 0; i < desc.pushConstantRangesCount; ++i) {
        const RenderPushConstantRange& range = desc.pushConstantRanges[i];
        D3D12RootParameterRecord parameter;
        parameter.type = D3D12RootParameterType::CONSTANTS_32BIT;
        parameter.shaderRegister = range.binding;
        parameter.registerSpace = range.set;
        // Sizes in bytes are rounded up to whole 32-bit values: 16 bytes need 4, and 10 bytes need
        // 3.
        parameter.num32BitValues = (range.size + 3) / 4;
        layout.parameters.push_back(parameter);
        layout.pushConstantRanges.push_back(range);
    }
    for (std::uint32_t i = 0; i < desc.descriptorSetDescsCount; ++i) {
        // The set's position doubles as its register space, so reordering the sets changes the
        // registers that shaders must name.
        addSet(desc.descriptorSetDescs[i], i, layout);
    }
    for (std::uint32_t i = 0; i < desc.rootDescriptorDescsCount; ++i) {
        const RenderRootDescriptorDesc& root = desc.rootDescriptorDescs[i];
        D3D12RootParameterRecord parameter;
        parameter.type = rootDescriptorParameterType(root.type);
        parameter.shaderRegister = root.shaderRegister;
        parameter.registerSpace = root.registerSpace;
        // The size is read before the push below, so it is this descriptor's own index. After one
        // push-constant range and one set with both tables, the first root descriptor gets index
        // 3.
        layout.rootDescriptorEntries.push_back(
            {static_cast<std::uint32_t>(layout.parameters.size()), root.type});
        layout.parameters.push_back(parameter);
    }
    // Counted after every parameter is in, so tables that were left out are not included.
    layout.rootCount = static_cast<std::uint32_t>(layout.parameters.size());
    layout.setCount = desc.descriptorSetDescsCount;
    if (desc.isLocal) layout.flags |= D3D12RootSignatureFlag::LOCAL_ROOT_SIGNATURE;
    if (desc.allowInputLayout) layout.flags |= D3D12RootSignatureFlag::ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
    return layout;
}

} // namespace ferrin
