// Pipeline layouts as root signatures: the order and contents of the root parameters, static
// samplers, and agreement between a set's descriptor places and its layout's tables.
#include "ferrin/d3d12/descriptor_set_layout.h"
#include "ferrin/d3d12/root_signature_layout.h"
#include "ferrin/d3d12/sampler.h"

#include "tests/ferrin/d3d12/descriptor_ranges.h"

#include <gtest/gtest.h>

#include <vector>

namespace root_signature_layout_test {

using ferrin::D3D12DescriptorRangeType;
using ferrin::D3D12RootParameterType;
using ferrin::RenderDescriptorRange;
using Type = ferrin::RenderDescriptorRangeType;

using d3d12_test::range;
using d3d12_test::setOf;

// Parameters come out in a fixed order whatever their kinds: here 0 and 1 are push constants, 2
// and 3 the view and sampler tables of the one set, 4 and 5 the root descriptors. Code that binds
// by index depends on that order.
TEST(D3D12RootSignatureLayout, PushConstantsThenTheTablesOfEachSetThenRootDescriptors) {
    // The fourth field is a size in bytes, and a root constant is 32 bits wide, so 16 bytes become
    // 4 values. The 6 bytes of the second range do not divide evenly and round up to 2 values, so
    // the tail is not lost.
    const ferrin::RenderPushConstantRange constants[] = {{0, 0, 0, 16, 0}, {1, 2, 16, 6, 0}};
    const std::vector<RenderDescriptorRange> ranges = {
        range(Type::CONSTANT_BUFFER, 1, 0), range(Type::TEXTURE, 8, 1), range(Type::SAMPLER, 2, 0)};
    const ferrin::RenderDescriptorSetDesc set = setOf(ranges);
    const ferrin::RenderRootDescriptorDesc roots[] = {
        {3, 1, ferrin::RenderRootDescriptorType::UNORDERED_ACCESS},
        {4, 0, ferrin::RenderRootDescriptorType::CONSTANT_BUFFER}};
    ferrin::RenderPipelineLayoutDesc desc;
    desc.pushConstantRanges = constants;
    desc.pushConstantRangesCount = 2;
    desc.descriptorSetDescs = &set;
    desc.descriptorSetDescsCount = 1;
    desc.allowInputLayout = true;
    // This first layout has no root descriptors yet: two constants plus two tables give a root
    // count of 4, with the tables at 2 and 3.
    const ferrin::D3D12RootSignatureLayout tablesOnly = ferrin::rootSignatureLayout(desc);
    EXPECT_EQ(tablesOnly.rootCount, 4u);
    EXPECT_EQ(tablesOnly.setViewTableIndices, std::vector<std::uint32_t>{2});
    EXPECT_EQ(tablesOnly.setSamplerTableIndices, std::vector<std::uint32_t>{3});

    // Adding root descriptors must not move a table. They are appended after the tables, so the
    // indices checked below are still 2 and 3 while the root count grows from 4 to 6.
    desc.rootDescriptorDescs = roots;
    desc.rootDescriptorDescsCount = 2;
    const ferrin::D3D12RootSignatureLayout layout = ferrin::rootSignatureLayout(desc);
    ASSERT_EQ(layout.parameters.size(), 6u);
    EXPECT_EQ(layout.parameters[0].type, D3D12RootParameterType::CONSTANTS_32BIT);
    EXPECT_EQ(layout.parameters[0].num32BitValues, 4u);
    EXPECT_EQ(layout.parameters[1].num32BitValues, 2u);
    EXPECT_EQ(layout.parameters[1].shaderRegister, 1u);
    EXPECT_EQ(layout.parameters[1].registerSpace, 2u);

    // A table parameter does not hold its ranges itself. It names a run of rangeCount entries
    // starting at firstRange in the layout's shared ranges vector.
    const ferrin::D3D12RootParameterRecord& views = layout.parameters[2];
    EXPECT_EQ(views.type, D3D12RootParameterType::DESCRIPTOR_TABLE);
    ASSERT_EQ(views.rangeCount, 2u);
    EXPECT_EQ(layout.ranges[views.firstRange].rangeType, D3D12DescriptorRangeType::CBV);
    EXPECT_EQ(layout.ranges[views.firstRange].offsetInDescriptorsFromTableStart, 0u);
    EXPECT_EQ(layout.ranges[views.firstRange + 1].rangeType, D3D12DescriptorRangeType::SRV);
    EXPECT_EQ(layout.ranges[views.firstRange + 1].numDescriptors, 8u);
    EXPECT_EQ(layout.ranges[views.firstRange + 1].baseShaderRegister, 1u);
    // The one constant buffer fills place 0 of the table, so the eight textures start at place 1.
    // The offset counts descriptors, not ranges, and is independent of the register number, which
    // only happens to be 1 as well.
    EXPECT_EQ(layout.ranges[views.firstRange + 1].offsetInDescriptorsFromTableStart, 1u);
    // Samplers need a table of their own because D3D12 does not allow them in one table with CBVs,
    // SRVs or UAVs. Their offsets therefore restart at 0, although three ranges were declared in
    // one set.
    const ferrin::D3D12RootParameterRecord& samplers = layout.parameters[3];
    ASSERT_EQ(samplers.rangeCount, 1u);
    EXPECT_EQ(layout.ranges[samplers.firstRange].rangeType, D3D12DescriptorRangeType::SAMPLER);
    EXPECT_EQ(layout.ranges[samplers.firstRange].offsetInDescriptorsFromTableStart, 0u);

    EXPECT_EQ(layout.parameters[4].type, D3D12RootParameterType::UAV);
    EXPECT_EQ(layout.parameters[4].shaderRegister, 3u);
    EXPECT_EQ(layout.parameters[4].registerSpace, 1u);
    EXPECT_EQ(layout.parameters[5].type, D3D12RootParameterType::CBV);
    // Each root descriptor also gets an entry with the index of its parameter. The indices are 4
    // and 5, not 0 and 1, because the constants and tables come first.
    ASSERT_EQ(layout.rootDescriptorEntries.size(), 2u);
    EXPECT_EQ(layout.rootDescriptorEntries[0].rootParameterIndex, 4u);
    EXPECT_EQ(layout.rootDescriptorEntries[1].rootParameterIndex, 5u);

    EXPECT_EQ(layout.setViewTableIndices, std::vector<std::uint32_t>{2});
    EXPECT_EQ(layout.setSamplerTableIndices, std::vector<std::uint32_t>{3});
    EXPECT_EQ(layout.rootCount, 6u);
    EXPECT_EQ(layout.setCount, 1u);
    EXPECT_EQ(layout.pushConstantRanges.size(), 2u);
    EXPECT_EQ(layout.flags, ferrin::D3D12RootSignatureFlag::ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
}

// A set without a kind of table still gets an index for it: the number of parameters laid out so
// far. Set 0 has no views, so both its indices are 0, and its sampler table is parameter 0. The
// empty set 1 gets 1 and 1 and adds nothing. Set 2 puts its views at 1 and records 2 for samplers,
// which equals the root count and names no parameter. An index alone therefore does not show that
// a table exists.
TEST(D3D12RootSignatureLayout, SetsWithoutOneKindOfTableShareTheIndex) {
    const std::vector<RenderDescriptorRange> samplersOnly = {range(Type::SAMPLER, 2, 0)};
    const std::vector<RenderDescriptorRange> viewsOnly = {range(Type::TEXTURE, 2, 0)};
    const ferrin::RenderDescriptorSetDesc sets[] = {setOf(samplersOnly), setOf({}), setOf(viewsOnly)};
    ferrin::RenderPipelineLayoutDesc desc;
    desc.descriptorSetDescs = sets;
    desc.descriptorSetDescsCount = 3;
    desc.isLocal = true;
    const ferrin::D3D12RootSignatureLayout layout = ferrin::rootSignatureLayout(desc);
    EXPECT_EQ(layout.setViewTableIndices, (std::vector<std::uint32_t>{0, 1, 1}));
    EXPECT_EQ(layout.setSamplerTableIndices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(layout.rootCount, 2u);
    EXPECT_EQ(layout.ranges[layout.parameters[0].firstRange].rangeType, D3D12DescriptorRangeType::SAMPLER);
    // The register space is the set's position in the layout, not a running count of sets with
    // tables. The empty set 1 still uses up its number, so the views of set 2 are in space 2.
    EXPECT_EQ(layout.ranges[0].registerSpace, 0u);
    EXPECT_EQ(layout.ranges[1].registerSpace, 2u);
    EXPECT_EQ(layout.flags, ferrin::D3D12RootSignatureFlag::LOCAL_ROOT_SIGNATURE);
}

// A range with immutable samplers turns into static samplers in the root signature and takes no
// descriptor places, while an ordinary sampler range beside it keeps its table.
TEST(D3D12RootSignatureLayout, ImmutableSamplersBecomeStaticSamplersOneRegisterEach) {
    ferrin::RenderSamplerDesc pointDesc;
    pointDesc.minFilter = pointDesc.magFilter = ferrin::RenderFilter::NEAREST;
    pointDesc.mipmapMode = ferrin::RenderMipmapMode::NEAREST;
    pointDesc.borderColor = ferrin::RenderBorderColor::OPAQUE_WHITE;
    pointDesc.shaderVisibility = 4;
    const ferrin::D3D12Sampler point(pointDesc);
    ferrin::RenderSamplerDesc linearDesc;
    // An UNKNOWN border colour has no static counterpart and is expected to fall back to
    // TRANSPARENT_BLACK. The visibility values are converted too: 4 comes out as PIXEL and 7 as
    // ALL.
    linearDesc.borderColor = ferrin::RenderBorderColor::UNKNOWN;
    linearDesc.shaderVisibility = 7;
    const ferrin::D3D12Sampler linear(linearDesc);
    // One pointer for each register of the range: the range below has a count of 2, so the array
    // needs two entries.
    const ferrin::RenderSampler* immutable[] = {&point, &linear};

    std::vector<RenderDescriptorRange> ranges = {range(Type::SAMPLER, 2, 5), range(Type::SAMPLER, 1, 0),
                                                 range(Type::TEXTURE, 1, 0)};
    ranges[0].immutableSampler = immutable;
    // The empty set in front puts the tested set at position 1, so a register space left at its
    // default of 0 would be noticed.
    const ferrin::RenderDescriptorSetDesc sets[] = {setOf({}), setOf(ranges)};
    ferrin::RenderPipelineLayoutDesc desc;
    desc.descriptorSetDescs = sets;
    desc.descriptorSetDescsCount = 2;
    const ferrin::D3D12RootSignatureLayout layout = ferrin::rootSignatureLayout(desc);

    ASSERT_EQ(layout.staticSamplers.size(), 2u);
    // The range starts at register 5 and holds two samplers, so they land on registers 5 + 0 and 5
    // + 1, in the order of the pointer array.
    EXPECT_EQ(layout.staticSamplers[0].shaderRegister, 5u);
    EXPECT_EQ(layout.staticSamplers[1].shaderRegister, 6u);
    EXPECT_EQ(layout.staticSamplers[0].registerSpace, 1u);
    EXPECT_EQ(layout.staticSamplers[0].sampler.filter, ferrin::encodeBasicFilter(false, false, false, false));
    EXPECT_EQ(layout.staticSamplers[0].borderColor, ferrin::D3D12StaticBorderColor::OPAQUE_WHITE);
    EXPECT_EQ(layout.staticSamplers[1].borderColor, ferrin::D3D12StaticBorderColor::TRANSPARENT_BLACK);
    EXPECT_EQ(layout.staticSamplers[0].visibility, ferrin::D3D12ShaderVisibility::PIXEL);
    EXPECT_EQ(layout.staticSamplers[1].visibility, ferrin::D3D12ShaderVisibility::ALL);
    // The immutable range has no descriptor range; the other sampler range starts its table.
    ASSERT_EQ(layout.ranges.size(), 2u);
    // The texture was declared last but is listed first, because the view table of a set is laid
    // out before its sampler table.
    EXPECT_EQ(layout.ranges[0].rangeType, D3D12DescriptorRangeType::SRV);
    EXPECT_EQ(layout.ranges[1].rangeType, D3D12DescriptorRangeType::SAMPLER);
    EXPECT_EQ(layout.ranges[1].offsetInDescriptorsFromTableStart, 0u);
}

// The last range is declared with a count of 1, yet its descriptor range gets the unbounded count.
// The range before it keeps its 2, which is what lets the unbounded one begin at the fixed offset
// 2.
TEST(D3D12RootSignatureLayout, OnlyABoundlessLastRangeIsUnbounded) {
    const std::vector<RenderDescriptorRange> ranges = {range(Type::CONSTANT_BUFFER, 2, 0),
                                                       range(Type::TEXTURE, 1, 2)};
    const ferrin::RenderDescriptorSetDesc set = setOf(ranges, true);
    ferrin::RenderPipelineLayoutDesc desc;
    desc.descriptorSetDescs = &set;
    desc.descriptorSetDescsCount = 1;
    const ferrin::D3D12RootSignatureLayout layout = ferrin::rootSignatureLayout(desc);
    ASSERT_EQ(layout.ranges.size(), 2u);
    EXPECT_EQ(layout.ranges[0].numDescriptors, 2u);
    EXPECT_EQ(layout.ranges[1].numDescriptors, ferrin::d3d12UnboundedDescriptorCount);
    EXPECT_EQ(layout.ranges[1].offsetInDescriptorsFromTableStart, 2u);
}

// Every slot of a set sits where its layout's table says its range begins, plus its place in the
// range: what the shader reads is what the set wrote.
TEST(D3D12RootSignatureLayout, TablesAgreeWithTheSetsPlaces) {
    const ferrin::D3D12Sampler sampler{ferrin::RenderSamplerDesc{}};
    // Three registers may share one sampler object; only the pointers are counted.
    const ferrin::RenderSampler* immutable[] = {&sampler, &sampler, &sampler};
    // Sampler and view ranges alternate, and an immutable range sits between them, so that flat
    // slots and table places drift apart. Slots 0-1 are samplers, 2-3 constant buffers, 4-6
    // immutable, 7-9 writable textures, 10 a sampler and 11 the first boundless texture.
    std::vector<RenderDescriptorRange> ranges = {
        range(Type::SAMPLER, 2, 0), range(Type::CONSTANT_BUFFER, 2, 0),
        range(Type::SAMPLER, 3, 4), range(Type::READ_WRITE_TEXTURE, 3, 0),
        range(Type::SAMPLER, 1, 9), range(Type::TEXTURE, 4, 2)};
    ranges[2].immutableSampler = immutable;
    ferrin::RenderDescriptorSetDesc set = setOf(ranges, true);
    set.boundlessRangeSize = 16;
    ferrin::RenderPipelineLayoutDesc desc;
    desc.descriptorSetDescs = &set;
    desc.descriptorSetDescsCount = 1;
    const ferrin::D3D12RootSignatureLayout layout = ferrin::rootSignatureLayout(desc);
    const ferrin::D3D12DescriptorSetLayout setLayout(set);

    // Walk the ranges as the tables list them, in the order of each table.
    std::uint32_t slot = 0;
    // One cursor for each table, views at 0 and samplers at 1, so that the bool isSampler can be
    // the index. Each starts at the first range of its table.
    std::uint32_t tableRange[2] = {layout.parameters[layout.setViewTableIndices[0]].firstRange,
                                   layout.parameters[layout.setSamplerTableIndices[0]].firstRange};
    for (const RenderDescriptorRange& r : ranges) {
        // The boundless range is walked as a single slot, neither its declared 4 nor the size of
        // 16, so only its first place is compared.
        const std::uint32_t slots = &r == &ranges.back() ? 1 : r.count;
        // Immutable samplers use up flat slots but have no place in the set and no record in the
        // tables. The slot must advance while both cursors stay where they are; otherwise every
        // later range would be compared with the wrong record.
        if (r.immutableSampler != nullptr) {
            for (std::uint32_t k = 0; k < slots; ++k) EXPECT_FALSE(setLayout.locate(slot + k));
            slot += slots;
            continue;
        }
        const bool isSampler = r.type == Type::SAMPLER;
        const ferrin::D3D12DescriptorRangeRecord& record = layout.ranges[tableRange[isSampler]++];
        EXPECT_EQ(record.baseShaderRegister, r.binding);
        for (std::uint32_t k = 0; k < slots; ++k, ++slot) {
            const auto located = setLayout.locate(slot);
            ASSERT_TRUE(located) << slot;
            EXPECT_EQ(located->run == ferrin::D3D12DescriptorRun::SAMPLER, isSampler) << slot;
            // For slot 10, the sampler table already holds 2 descriptors, so the position is 2.
            // For slot 11, two constant buffers and three writable textures come first, so the
            // position is 5.
            EXPECT_EQ(located->position, record.offsetInDescriptorsFromTableStart + k) << slot;
        }
    }
}

// Read-only resources of any shape share SRV and their read-write forms share UAV. UNKNOWN is
// expected to become SRV as well, not to fail.
TEST(D3D12RootSignatureLayout, RangeTypes) {
    const std::pair<Type, D3D12DescriptorRangeType> cases[] = {
        {Type::CONSTANT_BUFFER, D3D12DescriptorRangeType::CBV},
        {Type::FORMATTED_BUFFER, D3D12DescriptorRangeType::SRV},
        {Type::TEXTURE, D3D12DescriptorRangeType::SRV},
        {Type::STRUCTURED_BUFFER, D3D12DescriptorRangeType::SRV},
        {Type::BYTE_ADDRESS_BUFFER, D3D12DescriptorRangeType::SRV},
        {Type::ACCELERATION_STRUCTURE, D3D12DescriptorRangeType::SRV},
        {Type::UNKNOWN, D3D12DescriptorRangeType::SRV},
        {Type::READ_WRITE_FORMATTED_BUFFER, D3D12DescriptorRangeType::UAV},
        {Type::READ_WRITE_TEXTURE, D3D12DescriptorRangeType::UAV},
        {Type::READ_WRITE_STRUCTURED_BUFFER, D3D12DescriptorRangeType::UAV},
        {Type::READ_WRITE_BYTE_ADDRESS_BUFFER, D3D12DescriptorRangeType::UAV},
        {Type::SAMPLER, D3D12DescriptorRangeType::SAMPLER},
    };
    for (const auto& [type, expected] : cases) {
        EXPECT_EQ(ferrin::toD3D12DescriptorRangeType(type), expected) << static_cast<int>(type);
    }
}

} // namespace root_signature_layout_test
