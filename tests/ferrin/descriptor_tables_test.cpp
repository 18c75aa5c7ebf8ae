// The flat-index tables of descriptor set layouts and the pool sizes of descriptor sets.
#include "ferrin/vulkan/descriptor_set.h"
#include "ferrin/vulkan/descriptor_set_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace descriptor_tables_test {

using ferrin::RenderDescriptorRangeType;

// Gives 0 for a type without an entry and otherwise the count of the first match only. Types split
// over several entries would be undercounted, which is why the tests also check the number of
// entries.
std::uint32_t poolCount(const std::vector<VkDescriptorPoolSize>& sizes, VkDescriptorType type) {
    const auto size = std::find_if(sizes.begin(), sizes.end(),
                                   [type](const VkDescriptorPoolSize& entry) { return entry.type == type; });
    return size == sizes.end() ? 0 : size->descriptorCount;
}

// The fields are type, count and binding. The bindings 0, 1 and 5 leave a gap, so a flat index
// cannot be mistaken for a binding number.
const ferrin::RenderDescriptorRange mixed[] = {
    {RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0},
    {RenderDescriptorRangeType::TEXTURE, 4, 1},
    {RenderDescriptorRangeType::SAMPLER, 2, 5},
};

// Flat indices run through the ranges in order, one for each descriptor: 0 is the constant buffer,
// 1 to 4 the textures, 5 and 6 the samplers. Index 3 is therefore element 3 - 1 = 2 of binding 1.
TEST(DescriptorTables, FlatIndicesFindTheirBindingAndElement) {
    const ferrin::DescriptorBindingTable table = ferrin::describeBindings({mixed, 3});
    ASSERT_EQ(table.descriptorCount(), 7u);
    ASSERT_EQ(table.bindings.size(), 3u);
    EXPECT_EQ(table.bindings[1].descriptorCount, 4u);
    EXPECT_EQ(table.bindings[1].stageFlags, VkShaderStageFlags(VK_SHADER_STAGE_ALL));
    const struct {
        std::uint32_t index, binding, element;
        VkDescriptorType type;
    } cases[] = {
        {0, 0, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER}, {1, 1, 0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE},
        {3, 1, 2, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE},  {4, 1, 3, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE},
        {5, 5, 0, VK_DESCRIPTOR_TYPE_SAMPLER},        {6, 5, 1, VK_DESCRIPTOR_TYPE_SAMPLER},
    };
    for (const auto& c : cases) {
        const std::optional<ferrin::DescriptorSlot> slot = table.slot(c.index);
        ASSERT_TRUE(slot) << c.index;
        EXPECT_EQ(slot->binding, c.binding) << c.index;
        EXPECT_EQ(slot->arrayElement, c.element) << c.index;
        EXPECT_EQ(slot->type, c.type) << c.index;
    }
    // Index 7 is the first one past the end, and the largest value checks that a lookup far
    // outside also gives no slot.
    EXPECT_FALSE(table.slot(7));
    EXPECT_FALSE(table.slot(UINT32_MAX));

    // An empty range takes a binding but no index.
    const ferrin::RenderDescriptorRange withEmpty[] = {{RenderDescriptorRangeType::TEXTURE, 0, 3},
                                                       {RenderDescriptorRangeType::SAMPLER, 1, 4}};
    const ferrin::DescriptorBindingTable gap = ferrin::describeBindings({withEmpty, 2});
    EXPECT_EQ(gap.descriptorCount(), 1u);
    // The empty range at binding 3 owns no flat index, so index 0 goes straight to the sampler at
    // binding 4.
    EXPECT_EQ(gap.slot(0)->binding, 4u);
}

// The return value is the variable descriptor count, which is 0 for a set without a boundless
// range; the pool sizes come back through the vector.
TEST(DescriptorTables, PoolsHoldExactlyTheSetsDescriptors) {
    std::vector<VkDescriptorPoolSize> sizes;
    EXPECT_EQ(ferrin::descriptorPoolSizes({mixed, 3}, sizes), 0u);
    EXPECT_EQ(sizes.size(), 3u);
    EXPECT_EQ(poolCount(sizes, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER), 1u);
    EXPECT_EQ(poolCount(sizes, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE), 4u);
    EXPECT_EQ(poolCount(sizes, VK_DESCRIPTOR_TYPE_SAMPLER), 2u);

    // Two ranges of one type add up; structured and byte-address buffers are all storage buffers.
    const ferrin::RenderDescriptorRange twice[] = {
        {RenderDescriptorRangeType::TEXTURE, 3, 0},
        {RenderDescriptorRangeType::STRUCTURED_BUFFER, 1, 1},
        {RenderDescriptorRangeType::TEXTURE, 5, 2},
        {RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER, 2, 3},
        {RenderDescriptorRangeType::SAMPLER, 0, 4}};
    // The vector still holds the three entries from the first call. Ending with two shows that the
    // call replaces the contents and does not append to them.
    ferrin::descriptorPoolSizes({twice, 5}, sizes);
    EXPECT_EQ(sizes.size(), 2u); // no pool size of no descriptors
    EXPECT_EQ(poolCount(sizes, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE), 8u);
    EXPECT_EQ(poolCount(sizes, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER), 3u);
}

// The declared 1000 textures are only the upper bound of the layout. The pool reserves the size
// that the set asks for, so 256 gives 256, and a size of 0 is raised to 1. The sampler before the
// boundless range keeps its fixed count.
TEST(DescriptorTables, ABoundlessLastRangeCountsItsVariableSize) {
    const ferrin::RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::SAMPLER, 1, 0},
                                                    {RenderDescriptorRangeType::TEXTURE, 1000, 1}};
    std::vector<VkDescriptorPoolSize> sizes;
    const struct { std::uint32_t boundlessRangeSize, variable; } cases[] = {{0, 1}, {256, 256}, {1000, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(ferrin::descriptorPoolSizes({ranges, 2, true, c.boundlessRangeSize}, sizes), c.variable);
        EXPECT_EQ(poolCount(sizes, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE), c.variable);
        EXPECT_EQ(poolCount(sizes, VK_DESCRIPTOR_TYPE_SAMPLER), 1u);
    }
    // Boundless without ranges has nothing to size.
    EXPECT_EQ(ferrin::descriptorPoolSizes({nullptr, 0, true, 5}, sizes), 0u);
    EXPECT_TRUE(sizes.empty());
}

} // namespace descriptor_tables_test
