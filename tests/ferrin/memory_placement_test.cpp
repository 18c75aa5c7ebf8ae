// Placement inside memory blocks (free list and linear) and the choice of memory types.
#include "ferrin/vulkan/memory_block_metadata.h"
#include "ferrin/vulkan/memory_type_choice.h"

#include <gtest/gtest.h>

namespace memory_placement_test {

using ferrin::MemoryBlockMetadata;

TEST(FreeListPlacement, ReusesTheBestFittingHoleAndMergesFreedNeighbours) {
    auto block = ferrin::makeFreeListMetadata(1000);
    EXPECT_EQ(block->allocate(100, 1), 0u);
    EXPECT_EQ(block->allocate(100, 1), 100u);
    EXPECT_EQ(block->allocate(300, 1), 200u);
    EXPECT_EQ(block->allocate(50, 1), 500u);
    EXPECT_EQ(block->allocate(100, 1), 550u);
    block->free(100);
    block->free(500);
    // Holes of 100 at 100, 50 at 500 and 350 at 650: each request takes the tightest that fits.
    EXPECT_EQ(block->allocate(50, 1), 500u);
    EXPECT_EQ(block->allocate(100, 1), 100u);
    EXPECT_EQ(block->allocate(64, 256), 768u); // aligned inside the tail hole
    block->free(0);
    block->free(100);
    // The two freed neighbours merged into one hole of 200.
    EXPECT_EQ(block->allocate(200, 1), 0u);
    EXPECT_EQ(block->allocate(0, 1), std::nullopt);
    EXPECT_EQ(block->allocate(400, 1), std::nullopt);
    block->free(12345); // nothing there: ignored
    for (std::uint64_t offset : {0u, 200u, 500u, 550u, 768u}) block->free(offset);
    EXPECT_TRUE(block->empty());
    EXPECT_EQ(block->allocate(1000, 1), 0u);
}

TEST(LinearPlacement, AppendsOnlyAndReclaimsFromEitherEnd) {
    auto block = ferrin::makeLinearMetadata(1000);
    EXPECT_EQ(block->allocate(300, 1), 0u);
    EXPECT_EQ(block->allocate(300, 1), 300u);
    EXPECT_EQ(block->allocate(100, 1), 600u);
    block->free(300);
    // A hole in the middle stays unused: placement goes on after the newest allocation.
    EXPECT_EQ(block->allocate(200, 64), 704u);
    EXPECT_EQ(block->allocate(200, 1), std::nullopt);
    // Freeing the newest reclaims its room (a stack), together with the freed ones below it.
    block->free(704);
    block->free(600);
    EXPECT_EQ(block->allocate(600, 1), 300u);
}

TEST(LinearPlacement, WrapsAroundAsARingOnceTheOldestAreFreed) {
    auto block = ferrin::makeLinearMetadata(1000);
    EXPECT_EQ(block->allocate(400, 1), 0u);
    EXPECT_EQ(block->allocate(400, 1), 400u);
    block->free(0);
    EXPECT_EQ(block->allocate(150, 1), 800u);
    // 50 bytes left at the end: the ring wraps to the start, below the oldest live allocation.
    EXPECT_EQ(block->allocate(300, 1), 0u);
    EXPECT_EQ(block->allocate(100, 1), 300u);
    EXPECT_EQ(block->allocate(1, 1), std::nullopt); // would run into the allocation at 400
    block->free(400);
    block->free(800);
    // The wrapped allocations are now the oldest: placement continues after them.
    EXPECT_EQ(block->allocate(600, 1), 400u);
    EXPECT_FALSE(block->empty());
}

VkPhysicalDeviceMemoryProperties memoryTypes(std::initializer_list<VkMemoryPropertyFlags> types) {
    VkPhysicalDeviceMemoryProperties properties{};
    for (VkMemoryPropertyFlags flags : types) {
        properties.memoryTypes[properties.memoryTypeCount++].propertyFlags = flags;
    }
    properties.memoryHeapCount = 1;
    return properties;
}

TEST(MemoryTypeChoice, RequiredPropertiesFirstThenTheFewestMisses) {
    constexpr VkMemoryPropertyFlags local = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    constexpr VkMemoryPropertyFlags visible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    constexpr VkMemoryPropertyFlags coherent = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    constexpr VkMemoryPropertyFlags cached = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    constexpr VkMemoryPropertyFlags lazy = VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT;
    // A discrete device: device memory, a lazy type, write-combined and cached system memory, and
    // a small window of device memory the CPU can see.
    const auto discrete = memoryTypes(
        {local, local | lazy, visible | coherent, visible | coherent | cached, local | visible | coherent});
    struct Case {
        const char* what;
        ferrin::MemoryTypeWishes wishes;
        std::uint32_t typeBits;
        std::optional<std::uint32_t> chosen;
    };
    const Case cases[] = {
        {"device-local, not visible", {0, local, visible}, ~0u, 0},
        {"upload: coherent system memory, not cached", {visible | coherent, 0, local | cached}, ~0u, 2},
        {"readback: cached", {visible | coherent, cached, local}, ~0u, 3},
        {"device-local and visible", {local | visible | coherent, 0, cached}, ~0u, 4},
        {"type bits narrow the choice", {0, local, visible}, 0b01100, 2},
        {"a lazy type only when required", {lazy, 0, 0}, ~0u, 1},
        {"nothing has it", {VK_MEMORY_PROPERTY_PROTECTED_BIT, 0, 0}, ~0u, std::nullopt},
        {"no types allowed", {0, 0, 0}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ferrin::chooseMemoryType(discrete, c.typeBits, c.wishes), c.chosen) << c.what;
    }
    // One type that is everything at once (a CPU device) serves every wish.
    const auto unified = memoryTypes({local | visible | coherent | cached});
    EXPECT_EQ(ferrin::chooseMemoryType(unified, ~0u, {visible | coherent, 0, local | cached}), 0u);
}

} // namespace memory_placement_test
