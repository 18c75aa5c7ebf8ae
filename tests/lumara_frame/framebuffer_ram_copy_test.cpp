// Framebuffer bytes between guest memory and the renderer: the vector word swap against the scalar
// one, the write of read-back bytes (whole words, short tails, the end of RDRAM) and the snapshot store.
#include "lumara/frame/framebuffer_ram_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace framebuffer_ram_copy_test {

using Lumara::RAMSnapshotStore;

TEST(FramebufferRAMCopy, VectorSwapMatchesScalarForEveryTailLength) {
    std::vector<uint32_t> source(67);
    for (size_t i = 0; i < source.size(); i++) {
        source[i] = 0x01020304u * uint32_t(i + 1) ^ 0xA5C3E1F7u;
    }
    for (size_t words : {0, 1, 7, 8, 9, 15, 16, 17, 31, 67}) {
        std::vector<uint32_t> expected(words), actual(words);
        Lumara::swapWords32Scalar(expected.data(), source.data(), words);
        Lumara::swapWords32(actual.data(), source.data(), words);
        EXPECT_EQ(actual, expected) << words << " words";
    }
    uint32_t one = 0x11223344u;
    Lumara::swapWords32(&one, &one, 1);
    EXPECT_EQ(one, 0x44332211u);

    std::vector<uint32_t> inPlace(source.begin(), source.begin() + 19), expected(19);
    Lumara::swapWords32Scalar(expected.data(), inPlace.data(), 19);
    Lumara::swapWords32(inPlace.data(), inPlace.data(), 19);
    EXPECT_EQ(inPlace, expected);
}

TEST(FramebufferRAMCopy, ReadbackSwapsWholeWordsAndMergesShortOnes) {
    std::vector<uint8_t> rdram(16, 0xEE);
    const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    EXPECT_EQ(Lumara::readbackToRAM(rdram.data(), 16, 4, bytes, 8), 8u);
    const std::vector<uint8_t> swapped = {0xEE, 0xEE, 0xEE, 0xEE, 0x44, 0x33, 0x22, 0x11,
                                          0x88, 0x77, 0x66, 0x55, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(rdram, swapped);

    // Two bytes of a word: console bytes 0 and 1 live at host bytes 3 and 2.
    const uint8_t half[] = {0xAB, 0xCD};
    EXPECT_EQ(Lumara::readbackToRAM(rdram.data(), 16, 12, half, 2), 2u);
    EXPECT_EQ(rdram[12], 0xEE);
    EXPECT_EQ(rdram[13], 0xEE);
    EXPECT_EQ(rdram[14], 0xCD);
    EXPECT_EQ(rdram[15], 0xAB);
}

TEST(FramebufferRAMCopy, ReadbackStopsAtTheEndOfRDRAM) {
    // Guard bytes after the RDRAM size must stay; ASan sees any write past the vector.
    std::vector<uint8_t> memory(24, 0xEE);
    const std::vector<uint8_t> bytes(16, 0x5A);
    EXPECT_EQ(Lumara::readbackToRAM(memory.data(), 16, 8, bytes.data(), 16), 8u);
    EXPECT_EQ(Lumara::readbackToRAM(memory.data(), 16, 40, bytes.data(), 16), 0u);
    for (size_t i = 0; i < memory.size(); i++) {
        EXPECT_EQ(memory[i], i >= 8 && i < 16 ? 0x5A : 0xEE) << i;
    }
}

TEST(RAMSnapshotStore, FindsTheLastSnapshotNotAfterTheIndex) {
    RAMSnapshotStore store;
    const uint32_t address = 0x100000;
    for (uint8_t index : {1, 3, 5}) {
        const std::vector<uint8_t> bytes(100, index);
        store.store(index, address, bytes.data(), 100);
    }
    const uint8_t other = 9;
    store.store(4, address + 4, &other, 1);

    auto three = store.find(3, address);
    ASSERT_TRUE(three.has_value());
    EXPECT_EQ(three->index, 3u);
    EXPECT_EQ(store.data(*three)[99], 3);
    auto two = store.find(2, address);
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(two->index, 1u);
    EXPECT_EQ(store.data(*two)[0], 1);
    EXPECT_FALSE(store.find(0, address).has_value());
    EXPECT_EQ(store.data(*store.find(9, address + 4))[0], 9);

    store.reset();
    EXPECT_FALSE(store.find(5, address).has_value());
}

} // namespace framebuffer_ram_copy_test
