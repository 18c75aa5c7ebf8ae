// The descriptor heap's free-block allocator: best fit, merging on free, exhaustion, and use from
// several threads at once.
#include "ferrin/d3d12/descriptor_heap_allocator.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace descriptor_heap_allocator_test {

using ferrin::D3D12DescriptorAllocator;
using Blocks = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Exercises an allocator that hands out runs of descriptors as plain offsets, so no heap object is
// needed. Tests fill, free and refill small heaps and compare the list of free blocks, given as
// pairs of offset and length, because the free count alone would not show fragmentation. The
// caller passes the length back when freeing. Threads then share one allocator, and the last test
// checks the address arithmetic that turns an offset into a handle.
TEST(D3D12DescriptorAllocator, TheWholeHeapThenOneMoreFails) {
    D3D12DescriptorAllocator heap(1024);
    EXPECT_EQ(heap.allocate(1024), 0u);
    EXPECT_EQ(heap.freeCount(), 0u);
    EXPECT_EQ(heap.allocate(1), D3D12DescriptorAllocator::noSpace);
    heap.free(0, 1024);
    EXPECT_EQ(heap.freeBlocks(), (Blocks{{0, 1024}}));
    EXPECT_EQ(heap.allocate(1025), D3D12DescriptorAllocator::noSpace);
}

TEST(D3D12DescriptorAllocator, FreedNeighboursMergeIntoOneBlock) {
    D3D12DescriptorAllocator heap(30);
    ASSERT_EQ(heap.allocate(10), 0u);
    ASSERT_EQ(heap.allocate(10), 10u);
    ASSERT_EQ(heap.allocate(10), 20u);
    heap.free(0, 10);
    heap.free(20, 10);
    // The two free blocks do not touch while 10 to 19 is still taken, so they stay separate.
    EXPECT_EQ(heap.freeBlocks(), (Blocks{{0, 10}, {20, 10}}));
    // This block touches free neighbours on both sides, and all three must become one for the
    // allocation of 30 to succeed.
    heap.free(10, 10);
    EXPECT_EQ(heap.freeBlocks(), (Blocks{{0, 30}}));
    EXPECT_EQ(heap.allocate(30), 0u);
}

TEST(D3D12DescriptorAllocator, BestFitAndAmongEqualBlocksTheFirstFreed) {
    // Free blocks of 8 at 20, 5 at 40 and 8 at 0, freed in that order; the rest stays taken.
    D3D12DescriptorAllocator heap(64);
    ASSERT_EQ(heap.allocate(64), 0u);
    heap.free(20, 8);
    heap.free(40, 5);
    heap.free(0, 8);
    // The block of 5 fits exactly and is preferred to the larger ones. The request for 6 then
    // finds two blocks of 8 and takes the one at 20, which was freed first, leaving 2 at 26.
    EXPECT_EQ(heap.allocate(5), 40u);
    EXPECT_EQ(heap.allocate(6), 20u);
    EXPECT_EQ(heap.freeBlocks(), (Blocks{{0, 8}, {26, 2}}));
    // The 2 left at 26 are too short for 3, so the block at 0 is cut, leaving 5 at 3; with those 2
    // that makes 7 free.
    EXPECT_EQ(heap.allocate(3), 0u);
    EXPECT_EQ(heap.freeCount(), 7u);
    // Enough descriptors in all but no block long enough.
    EXPECT_EQ(heap.allocate(6), D3D12DescriptorAllocator::noSpace);
}

TEST(D3D12DescriptorAllocator, AHeapThatCouldNotBeMadeHasNothingToGive) {
    D3D12DescriptorAllocator heap(0);
    EXPECT_EQ(heap.allocate(1), D3D12DescriptorAllocator::noSpace);
    // Giving back a run of length 0 must not leave an empty block in the list.
    heap.free(5, 0);
    EXPECT_TRUE(heap.freeBlocks().empty());
}

TEST(D3D12DescriptorAllocator, ThreadsAllocatingAndFreeingLeaveTheHeapWhole) {
    D3D12DescriptorAllocator heap(ferrin::d3d12SamplerHeapShape.size);
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&heap, t] {
            for (int round = 0; round < 500; ++round) {
                // Lengths run from 1 to 7 and differ between the threads in a given round. At most
                // 4 * 7 = 28 descriptors are held at once, so running out of space would be an
                // error and not bad luck.
                const std::uint32_t count = 1 + (t + round) % 7;
                const std::uint32_t offset = heap.allocate(count);
                ASSERT_NE(offset, D3D12DescriptorAllocator::noSpace);
                heap.free(offset, count);
            }
        });
    }
    // The final state may be read only after every thread has finished.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(heap.freeCount(), 1024u);
    EXPECT_EQ(heap.freeBlocks(), (Blocks{{0, 1024}}));
}

TEST(D3D12DescriptorAllocator, HandlesStepByTheIncrement) {
    EXPECT_EQ(ferrin::descriptorHandleAt(0x10000, 0, 32), 0x10000u);
    EXPECT_EQ(ferrin::descriptorHandleAt(0x10000, 65535, 32), 0x10000u + 65535u * 32u);
    // The step of 3 * 0x40000000 = 0xC0000000 must be added in 64 bits, keeping the upper half of
    // the base.
    EXPECT_EQ(ferrin::descriptorHandleAt(0xFFFFFFFF00000000ull, 3, 0x40000000), 0xFFFFFFFFC0000000ull);
}

} // namespace descriptor_heap_allocator_test
