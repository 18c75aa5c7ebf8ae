// The arithmetic of recording: push constants, vertex-buffer strides, copy footprints, subresources,
// resolve modes, queue types and ray-dispatch regions.
#include "ferrin/d3d12/command_list_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace command_list_rules_test {

using ferrin::RenderFormat;

// Checks the conversions a command list needs before it records anything, each as a plain function
// from a description to numbers. Most inputs stand in tables of cases next to results worked out
// by hand, many of them chosen where a rounding or a fallback shows. Inputs that have no valid
// answer are checked as well: they give an empty optional, a zero or a default, depending on the
// function.
TEST(D3D12CommandLists, PushConstantsInWholeValues) {
    const std::vector<ferrin::RenderPushConstantRange> ranges = {{0, 0, 0, 16, 0}, {1, 0, 16, 6, 0}};
    struct Case {
        std::uint32_t range, offset, size;
        std::uint32_t values, destination;
    };
    // A size of 0 means the whole range, so range 1 with its 6 bytes needs two 32-bit values.
    // Offset and size both round up to whole values: offset 5 becomes value 2, and 3 bytes become
    // one value. The destination counts from the start of the range itself, which is why range 1
    // writes to 0 although it begins at byte 16.
    const Case cases[] = {
        {0, 0, 0, 4, 0}, {1, 0, 0, 2, 0}, {0, 4, 8, 2, 1}, {0, 5, 3, 1, 2}, {1, 0, 1, 1, 0}};
    for (const Case& c : cases) {
        const auto write = ferrin::rootConstantsWrite(ranges, c.range, c.offset, c.size);
        // The result is dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(write);
        EXPECT_EQ(write->rootParameterIndex, c.range);
        EXPECT_EQ(write->num32BitValues, c.values) << c.range << " " << c.offset << " " << c.size;
        EXPECT_EQ(write->destOffsetIn32BitValues, c.destination)
            << c.range << " " << c.offset << " " << c.size;
    }
    // Two ranges allow only the indices 0 and 1; a range that does not exist gives no write.
    EXPECT_FALSE(ferrin::rootConstantsWrite(ranges, 2, 0, 0));
    EXPECT_FALSE(ferrin::rootConstantsWrite({}, 0, 0, 4));
}

TEST(D3D12CommandLists, VertexBufferStridesComeFromTheirSlots) {
    // Slots are found by their index, not by their place in the array, and the first of two
    // entries with the same index wins: slot 2 gets 12 and not 99, slot 3 gets 32.
    const ferrin::RenderInputSlot slots[] = {{3, 32, {}}, {2, 12, {}}, {2, 99, {}}};
    EXPECT_EQ(ferrin::vertexBufferStrides(2, 2, slots), (std::vector<std::uint32_t>{12, 32}));
    EXPECT_TRUE(ferrin::vertexBufferStrides(0, 0, nullptr).empty());
}

TEST(D3D12CommandListsDeathTest, AVertexBufferWithoutItsSlotGetsNoStaleStride) {
    const ferrin::RenderInputSlot slots[] = {{0, 16, {}}, {5, 8, {}}};
    std::vector<std::uint32_t> strides;
    // Without NDEBUG the statement must die with this message, in a child process. With NDEBUG the
    // macro simply runs it, so strides is filled in this process.
    EXPECT_DEBUG_DEATH(strides = ferrin::vertexBufferStrides(0, 2, slots), "without an input slot");
#ifdef NDEBUG
    // Slot 0 has its stride; slot 1 is not described and gets 0.
    EXPECT_EQ(strides, (std::vector<std::uint32_t>{16, 0}));
#endif
}

TEST(D3D12CommandLists, PlacedFootprintsCountBlocksForCompressedFormats) {
    struct Case {
        RenderFormat format;
        std::uint32_t width, height, rowWidth;
        std::uint32_t placedWidth, placedHeight, pitch, dxgi;
    };
    // Compressed sizes round up to whole 4 by 4 blocks: 30 becomes 32, and a height of 1 becomes
    // 4. The pitch counts blocks of the row width: 8 BC1 blocks of 8 bytes make 64, and 16 BC7
    // blocks of 16 bytes make 256. Other formats multiply texels by their size, as in 64 * 4 =
    // 256. The last column is the DXGI format number.
    const Case cases[] = {
        {RenderFormat::BC1_UNORM, 30, 30, 30, 32, 32, 64, 71},
        {RenderFormat::BC7_UNORM, 4, 1, 64, 4, 4, 256, 98},
        {RenderFormat::R8G8B8A8_UNORM, 30, 7, 64, 30, 7, 256, 28},
        {RenderFormat::R16_UINT, 3, 3, 128, 3, 3, 256, 57},
    };
    for (const Case& c : cases) {
        ferrin::RenderTextureCopyLocation::PlacedFootprint footprint;
        footprint.format = c.format;
        footprint.width = c.width;
        footprint.height = c.height;
        footprint.depth = 1;
        footprint.rowWidth = c.rowWidth;
        footprint.offset = 512;
        const ferrin::D3D12PlacedFootprint placed = ferrin::placedFootprint(footprint);
        EXPECT_EQ(placed.width, c.placedWidth) << static_cast<int>(c.format);
        EXPECT_EQ(placed.height, c.placedHeight) << static_cast<int>(c.format);
        EXPECT_EQ(placed.rowPitch, c.pitch) << static_cast<int>(c.format);
        EXPECT_EQ(placed.format, c.dxgi) << static_cast<int>(c.format);
        EXPECT_EQ(placed.depth, 1u);
        EXPECT_EQ(placed.offset, 512u);
    }
}

TEST(D3D12CommandLists, SubresourcesResolveModesAndQueueTypes) {
    EXPECT_EQ(ferrin::subresourceIndex(2, 0, 5), 2u);
    // Mip 2 of layer 3 with 5 mips per layer: 2 + 3 * 5 = 17.
    EXPECT_EQ(ferrin::subresourceIndex(2, 3, 5), 17u);

    using R = ferrin::RenderResolveMode;
    using D = ferrin::D3D12ResolveMode;
    EXPECT_EQ(ferrin::toD3D12ResolveMode(R::MIN), D::MIN);
    EXPECT_EQ(ferrin::toD3D12ResolveMode(R::MAX), D::MAX);
    EXPECT_EQ(ferrin::toD3D12ResolveMode(R::AVERAGE), D::AVERAGE);
    // A mode outside the known ones falls back to averaging, whereas the unknown list type below
    // gives no value at all.
    EXPECT_EQ(ferrin::toD3D12ResolveMode(static_cast<R>(7)), D::AVERAGE);

    using T = ferrin::RenderCommandListType;
    EXPECT_EQ(ferrin::toD3D12CommandListType(T::DIRECT), ferrin::D3D12CommandListType::DIRECT);
    EXPECT_EQ(ferrin::toD3D12CommandListType(T::COMPUTE), ferrin::D3D12CommandListType::COMPUTE);
    EXPECT_EQ(ferrin::toD3D12CommandListType(T::COPY), ferrin::D3D12CommandListType::COPY);
    EXPECT_FALSE(ferrin::toD3D12CommandListType(T::UNKNOWN));
}

TEST(D3D12CommandLists, RayDispatchRegions) {
    // The last field moves the start by one record, so one stride of 64 is added to the group's
    // offset of 128.
    const ferrin::RenderShaderBindingGroupInfo miss{128, 192, 64, 1};
    const ferrin::D3D12ShaderTableRegion region = ferrin::shaderTableRegion(0x10000, miss);
    EXPECT_EQ(region.startAddress, 0x10000u + 128u + 64u);
    EXPECT_EQ(region.size, 192u);
    EXPECT_EQ(region.stride, 64u);
    // An empty group gets address 0 instead of the table's base address.
    const ferrin::D3D12ShaderTableRegion empty = ferrin::shaderTableRegion(0x10000, {});
    EXPECT_EQ(empty.startAddress, 0u);
    EXPECT_EQ(empty.size, 0u);
}

} // namespace command_list_rules_test
