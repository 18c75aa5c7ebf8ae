// The shader binding table: record strides, group layout and the records' identifiers and root
// arguments.
#include "ferrin/d3d12/shader_binding_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace shader_binding_table_test {

using ferrin::D3D12ShaderIdentifier;

TEST(D3D12ShaderBindingTable, RecordStrideForRootParameterCounts) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 64}, {1, 64},  {2, 64},   {3, 64},
                                                             {4, 64}, {5, 128}, {12, 128}, {13, 192}};
    for (const auto& [roots, stride] : cases)
        EXPECT_EQ(ferrin::d3d12ShaderRecordStride(roots), stride) << roots;
}

D3D12ShaderIdentifier identifier(std::uint8_t fill) {
    D3D12ShaderIdentifier id;
    id.fill(fill);
    return id;
}

TEST(D3D12ShaderBindingTable, RecordsHoldTheIdentifierThenTheRootArguments) {
    const std::vector<D3D12ShaderIdentifier> identifiers = {identifier(0xA0), identifier(0xB1),
                                                            identifier(0xC2)};
    const std::vector<std::uint64_t> arguments = {0, 0x1122334455667788ull, 0, 0, 0x99};
    const std::uint32_t raygen[] = {0};
    const std::uint32_t hits[] = {2, 1};
    ferrin::RenderShaderBindingGroups groups;
    groups.rayGen = {raygen, 1};
    groups.hitGroup = {hits, 2};
    ferrin::RenderShaderBindingTableInfo info;
    info.groups.miss = {1, 2, 3, 4}; // an empty group is cleared
    ASSERT_TRUE(ferrin::layoutD3D12ShaderBindingTable(groups, identifiers, arguments, info));

    constexpr std::uint32_t stride = 128; // 32 + 5 x 8 = 72, rounded up to 64
    EXPECT_EQ(info.groups.rayGen.offset, 0u);
    EXPECT_EQ(info.groups.rayGen.size, stride);
    EXPECT_EQ(info.groups.rayGen.stride, stride);
    EXPECT_EQ(info.groups.miss.offset, 0u);
    EXPECT_EQ(info.groups.miss.size, 0u);
    EXPECT_EQ(info.groups.miss.stride, 0u);
    EXPECT_EQ(info.groups.miss.startIndex, 0u);
    EXPECT_EQ(info.groups.hitGroup.offset, stride);
    EXPECT_EQ(info.groups.hitGroup.size, 2 * stride);
    EXPECT_EQ(info.groups.callable.size, 0u);
    EXPECT_EQ(info.tableBufferData.size(), 512u); // 384 rounded up to 256

    const std::uint8_t* second = info.tableBufferData.data() + 2 * stride; // the second hit record
    EXPECT_EQ(second[0], 0xB1);
    EXPECT_EQ(second[31], 0xB1);
    std::uint64_t argument = 0;
    std::memcpy(&argument, second + 32 + 8, 8);
    EXPECT_EQ(argument, 0x1122334455667788ull);
    std::memcpy(&argument, second + 32 + 32, 8);
    EXPECT_EQ(argument, 0x99u);
    EXPECT_EQ(second[32 + 40], 0); // padding stays zero
    EXPECT_EQ(info.tableBufferData[stride], 0xC2);
    EXPECT_EQ(info.tableBufferData[3 * stride], 0); // past the records
}

TEST(D3D12ShaderBindingTable, AnUnknownProgramLeavesTheTableAlone) {
    const std::vector<D3D12ShaderIdentifier> identifiers = {identifier(1)};
    const std::uint32_t programs[] = {1};
    ferrin::RenderShaderBindingGroups groups;
    groups.miss = {programs, 1};
    ferrin::RenderShaderBindingTableInfo info;
    info.tableBufferData = {7};
    EXPECT_FALSE(ferrin::layoutD3D12ShaderBindingTable(groups, identifiers, {}, info));
    EXPECT_EQ(info.tableBufferData, std::vector<std::uint8_t>{7});
}

TEST(D3D12ShaderBindingTable, RootArgumentsOfTheBoundSets) {
    // Two sets: set 0 has views (table 1) and samplers (table 2); set 1 only views (table 3).
    const std::vector<std::uint32_t> viewTables = {1, 3};
    const std::vector<std::uint32_t> samplerTables = {2, 4};
    std::vector<ferrin::D3D12ShaderRecordSet> sets(2);
    sets[0] = {true, true, 0xAAAA, true, 0xBBBB};
    sets[1] = {true, true, 0xCCCC, false, 0};
    EXPECT_EQ(ferrin::shaderRecordRootArguments(5, viewTables, samplerTables, sets),
              (std::vector<std::uint64_t>{0, 0xAAAA, 0xBBBB, 0xCCCC, 0}));
    // A missing set, or one whose runs were never allocated, gives nothing.
    sets[0].present = false;
    EXPECT_EQ(ferrin::shaderRecordRootArguments(5, viewTables, samplerTables, sets),
              (std::vector<std::uint64_t>{0, 0, 0, 0xCCCC, 0}));
    // More sets given than the layout has: the extra ones are not read.
    sets.push_back({true, true, 0xDDDD, false, 0});
    EXPECT_EQ(ferrin::shaderRecordRootArguments(5, viewTables, samplerTables, sets).size(), 5u);
}

} // namespace shader_binding_table_test
