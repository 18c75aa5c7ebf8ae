// Primitive counting, build-size rounding and the shader binding table's layout.
#include "ferrin/vulkan/acceleration_structure_rules.h"

#include <gtest/gtest.h>

namespace acceleration_structure_rules_test {

// Feeds small hand-made inputs to functions that only compute sizes and layouts, and compares the
// results with numbers worked out beforehand, so no device is created here. The shader table tests
// pass program indices for each group together with one packed array of handles, and get back an
// offset, size and stride per group plus the bytes of the table. Handles are filled with
// recognisable bytes, so that reading the table at a record's start tells which program was placed
// there.
TEST(AccelerationStructureRules, IndexedMeshesCountIndicesOthersVertices) {
    ferrin::RenderBottomLevelASMesh mesh;
    mesh.indexCount = 6;
    mesh.vertexCount = 4;
    EXPECT_EQ(ferrin::meshPrimitiveCount(mesh), 1u); // no index buffer: 4 / 3
    // A made-up address that the test never reads through; it only makes the pointer non-null,
    // which switches the count from vertices to indices: 6 / 3 = 2.
    const auto* someBuffer = reinterpret_cast<const ferrin::RenderBuffer*>(0x1000);
    mesh.indexBuffer.buffer = someBuffer;
    EXPECT_EQ(ferrin::meshPrimitiveCount(mesh), 2u);
}

TEST(AccelerationStructureRules, SizesRoundUpTo256) {
    EXPECT_EQ(ferrin::roundBuildSize(0), 0u);
    EXPECT_EQ(ferrin::roundBuildSize(1), 256u);
    EXPECT_EQ(ferrin::roundBuildSize(256), 256u);
    EXPECT_EQ(ferrin::roundBuildSize(257), 512u);
}

TEST(ShaderBindingTable, GroupsFollowEachOtherAtTheAlignedStride) {
    // Four handles of 32 bytes: bytes 0x10, 0x11, 0x12, 0x13.
    constexpr std::uint32_t handleSize = 32;
    std::vector<std::uint8_t> handles;
    // Handles lie back to back, so program n starts at byte n * 32 and is recognised by its fill
    // byte.
    for (std::uint8_t group = 0; group < 4; ++group) handles.insert(handles.end(), handleSize, 0x10 + group);
    const std::uint32_t rayGen[] = {0};
    // Programs 1 and 3 are not neighbours, so copying handles in their stored order instead of by
    // index would fail below.
    const std::uint32_t miss[] = {1, 3};
    const std::uint32_t callable[] = {2};
    ferrin::RenderShaderBindingGroups groups;
    groups.rayGen = {rayGen, 1};
    groups.miss = {miss, 2};
    groups.callable = {callable, 1};
    ferrin::RenderShaderBindingTableInfo info;
    ASSERT_TRUE(ferrin::layoutShaderBindingTable(groups, {handleSize, 32, 64}, handles, 4, info));
    EXPECT_EQ(info.groups.rayGen.offset, 0u);
    EXPECT_EQ(info.groups.rayGen.stride, 64u);
    EXPECT_EQ(info.groups.rayGen.size, 64u);
    EXPECT_EQ(info.groups.miss.offset, 64u);
    EXPECT_EQ(info.groups.miss.size, 128u);
    // An empty group takes no room, so the callable record follows the miss records at 64 + 2 * 64
    // = 192.
    EXPECT_EQ(info.groups.hitGroup.offset, 0u); // empty
    EXPECT_EQ(info.groups.hitGroup.size, 0u);
    EXPECT_EQ(info.groups.hitGroup.stride, 0u);
    EXPECT_EQ(info.groups.callable.offset, 192u);
    ASSERT_EQ(info.tableBufferData.size(), 256u); // 256 bytes of records, already a multiple of 256
    EXPECT_EQ(info.tableBufferData[0], 0x10);
    EXPECT_EQ(info.tableBufferData[40], 0x00); // past the handle: zero padding
    EXPECT_EQ(info.tableBufferData[64], 0x11);
    // The second miss record, at 64 + 64, holds program 3, and the callable one after it holds
    // program 2.
    EXPECT_EQ(info.tableBufferData[128], 0x13);
    EXPECT_EQ(info.tableBufferData[192], 0x12);

    // A program index without a handle leaves the info as it was.
    const std::uint32_t missing[] = {4};
    // Four handles allow the indices 0 to 3, so 4 is the first one out of range.
    groups.hitGroup = {missing, 1};
    EXPECT_FALSE(ferrin::layoutShaderBindingTable(groups, {handleSize, 32, 64}, handles, 4, info));
    EXPECT_EQ(info.groups.callable.offset, 192u);
}

TEST(ShaderBindingTable, TheTableSizeRoundsUpTo256) {
    const std::vector<std::uint8_t> handles(16, 0xAB);
    const std::uint32_t rayGen[] = {0};
    ferrin::RenderShaderBindingGroups groups;
    groups.rayGen = {rayGen, 1};
    ferrin::RenderShaderBindingTableInfo info;
    // One 16-byte record fills the table only to byte 16; the rest of the 256 comes from rounding.
    ASSERT_TRUE(ferrin::layoutShaderBindingTable(groups, {16, 1, 1}, handles, 1, info));
    EXPECT_EQ(info.groups.rayGen.stride, 16u);
    EXPECT_EQ(info.tableBufferData.size(), 256u);
}

} // namespace acceleration_structure_rules_test
