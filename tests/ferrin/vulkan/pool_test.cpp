// Buffers from the device's memory and from pools of each heap type on lavapipe: mapping, placement
// inside blocks, dedicated memory for committed buffers, linear pools and block limits.
#include "vulkan_harness.h"

#include "ferrin/render_pool.h"
#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/pool.h"

#include <cstring>

namespace ferrin_test {
namespace pool_test {

using ferrin::RenderBufferDesc;
using ferrin::RenderHeapType;
using ferrin::VulkanBuffer;

// Gives buffers of the same size and heap the same usage flags, so two such descriptions can
// differ only in `committed`, and any difference in placement comes from that flag.
RenderBufferDesc bufferDesc(std::uint64_t size, RenderHeapType heap, bool committed = false) {
    RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = heap;
    desc.flags = ferrin::RenderBufferFlag::VERTEX | ferrin::RenderBufferFlag::STORAGE;
    desc.committed = committed;
    return desc;
}

// The cast is unchecked: the pointer must be non-null and hold a buffer made by the Vulkan
// backend.
const ferrin::AllocationInfo& placement(const std::unique_ptr<ferrin::RenderBuffer>& buffer) {
    return static_cast<const VulkanBuffer&>(*buffer).allocationInfo();
}

TEST_F(VulkanTest, PoolsOfEachHeapTypeHoldBuffersAndHostHeapsMapThem) {
    for (RenderHeapType heap : {RenderHeapType::DEFAULT, RenderHeapType::UPLOAD, RenderHeapType::READBACK,
                                RenderHeapType::GPU_UPLOAD}) {
        SCOPED_TRACE(static_cast<int>(heap));
        ferrin::RenderPoolDesc poolDesc;
        poolDesc.heapType = heap;
        auto pool = device_->createPool(poolDesc);
        ASSERT_NE(static_cast<ferrin::VulkanPool&>(*pool).allocatorPool(), nullptr);
        auto buffer = pool->createBuffer(bufferDesc(64 * 1024, heap));
        ASSERT_NE(static_cast<VulkanBuffer&>(*buffer).vk(), VK_NULL_HANDLE);
        // Device-local memory need not be visible to the host, so for DEFAULT the checks stop at
        // having a pool and a buffer handle.
        if (heap == RenderHeapType::DEFAULT) continue;
        auto* bytes = static_cast<std::uint8_t*>(buffer->map(0, nullptr));
        ASSERT_NE(bytes, nullptr);
        // The product is cut to its low 8 bits: byte 12345 becomes 86415 mod 256 = 143. The second
        // mapping below must still show that value, which proves that written data outlives an
        // unmap.
        for (std::size_t i = 0; i < 64 * 1024; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
        buffer->unmap(0, nullptr);
        const auto* again = static_cast<const std::uint8_t*>(buffer->map(0, nullptr));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again[12345], static_cast<std::uint8_t>(12345 * 7));
        buffer->unmap(0, nullptr);
    }
}

TEST_F(VulkanTest, SmallBuffersShareABlockAndCommittedOnesGetMemoryOfTheirOwn) {
    auto first = device_->createBuffer(bufferDesc(4096, RenderHeapType::UPLOAD));
    auto second = device_->createBuffer(bufferDesc(4096, RenderHeapType::UPLOAD));
    // Without this check, two null memory handles would pass the equality test that follows.
    ASSERT_NE(placement(first).deviceMemory, VK_NULL_HANDLE);
    EXPECT_EQ(placement(first).deviceMemory, placement(second).deviceMemory);
    EXPECT_NE(placement(first).offset, placement(second).offset);
    // Both mapped at once: each sees its own bytes.
    auto* a = static_cast<std::uint8_t*>(first->map(0, nullptr));
    auto* b = static_cast<std::uint8_t*>(second->map(0, nullptr));
    // The order matters: `b` is filled after `a`, so if both mappings pointed at the start of the
    // shared block, the last byte of `a` would read 0xBB.
    std::memset(a, 0xAA, 4096);
    std::memset(b, 0xBB, 4096);
    EXPECT_EQ(a[4095], 0xAA);
    first->unmap(0, nullptr);
    second->unmap(0, nullptr);

    // Only the committed flag differs from `first`, which is still alive here, so its memory
    // handle cannot have been reused. Offset 0 fits a buffer that has its memory object to itself.
    auto committed = device_->createBuffer(bufferDesc(4096, RenderHeapType::UPLOAD, true));
    auto another = device_->createBuffer(bufferDesc(4096, RenderHeapType::UPLOAD, true));
    EXPECT_NE(placement(committed).deviceMemory, placement(first).deviceMemory);
    EXPECT_NE(placement(committed).deviceMemory, placement(another).deviceMemory);
    EXPECT_EQ(placement(committed).offset, 0u);
    EXPECT_NE(committed->map(0, nullptr), nullptr);
    committed->unmap(0, nullptr);
}

TEST_F(VulkanTest, ALinearPoolNeverFillsAHoleAndAFullPoolRefusesMore) {
    ferrin::RenderPoolDesc poolDesc;
    poolDesc.heapType = RenderHeapType::UPLOAD;
    poolDesc.useLinearAlgorithm = true;
    // With a single block, all offsets lie in the same memory and can be compared.
    poolDesc.maxBlockCount = 1;
    auto pool = device_->createPool(poolDesc);
    auto a = pool->createBuffer(bufferDesc(4096, RenderHeapType::UPLOAD));
    auto b = pool->createBuffer(bufferDesc(4096, RenderHeapType::UPLOAD));
    auto c = pool->createBuffer(bufferDesc(4096, RenderHeapType::UPLOAD));
    // Leaves a hole of 4096 bytes between `a` and `c`, just large enough for `d`. A linear pool
    // must pass it over and place `d` behind `c`.
    b.reset();
    auto d = pool->createBuffer(bufferDesc(4096, RenderHeapType::UPLOAD));
    EXPECT_LT(placement(a).offset, placement(c).offset);
    EXPECT_GT(placement(d).offset, placement(c).offset);

    auto& allocator = static_cast<ferrin::VulkanDevice&>(*device_).allocator();
    const ferrin::MemoryPool* memoryPool = static_cast<ferrin::VulkanPool&>(*pool).allocatorPool();
    const VkDeviceSize blockSize = allocator.blockSize(memoryPool->memoryTypeIndex());
    EXPECT_EQ(memoryPool->blockCount(), 1u);
    testing::internal::CaptureStderr();
    // The size is below that of a block, so it is not refused for being larger than one. But `a`,
    // `c` and `d` already hold 3 * 4096 = 12288 bytes, which leaves at most blockSize - 12288, and
    // the limit of one block rules out a second.
    auto tooBig = pool->createBuffer(bufferDesc(blockSize - 4096, RenderHeapType::UPLOAD));
    // 0xFFFFFFFE is -2 as an unsigned number, VK_ERROR_OUT_OF_DEVICE_MEMORY. Creation still
    // returns an object, but with a null handle, and mapping it gives null and reports -5,
    // VK_ERROR_MEMORY_MAP_FAILED.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vmaCreateBuffer failed with error code 0xFFFFFFFE.\n");
    EXPECT_EQ(static_cast<VulkanBuffer&>(*tooBig).vk(), VK_NULL_HANDLE);
    testing::internal::CaptureStderr();
    EXPECT_EQ(tooBig->map(0, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vmaMapMemory failed with error code 0xFFFFFFFB.\n");
    EXPECT_EQ(memoryPool->blockCount(), 1u);
}

TEST_F(VulkanTest, APoolMakesItsMinimumBlocksAtOnce) {
    ferrin::RenderPoolDesc poolDesc;
    poolDesc.heapType = RenderHeapType::READBACK;
    poolDesc.minBlockCount = 2;
    poolDesc.maxBlockCount = 2;
    auto pool = device_->createPool(poolDesc);
    const ferrin::MemoryPool* memoryPool = static_cast<ferrin::VulkanPool&>(*pool).allocatorPool();
    ASSERT_NE(memoryPool, nullptr);
    // No buffer has been made yet, so both blocks come from creating the pool. Releasing the only
    // buffer below must not take the count under the minimum.
    EXPECT_EQ(memoryPool->blockCount(), 2u);
    auto buffer = pool->createBuffer(bufferDesc(1024, RenderHeapType::READBACK));
    buffer.reset();
    EXPECT_EQ(memoryPool->blockCount(), 2u);
}

} // namespace pool_test
} // namespace ferrin_test
