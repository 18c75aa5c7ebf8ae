// Executable memory: one block seen through a writable and an executable view.
#include "platform/executable_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace executable_memory_test {

using zanth::platform::ExecutableMemory;

TEST(ExecutableMemory, CodeWrittenThroughOneViewRunsFromTheOther) {
    ExecutableMemory block = ExecutableMemory::allocate(6);
    ASSERT_TRUE(block);
    // The 6 bytes asked for are rounded up to a whole page, and size() reports the rounded figure.
    EXPECT_EQ(block.size(), static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_NE(static_cast<const void*>(block.writable()), static_cast<const void*>(block.executable()));
    EXPECT_EQ(block.executable_offset(), block.executable() - block.writable());
    // A new block reads as zeros, which has to be checked before the code is copied in.
    for (std::size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block.executable()[i], std::byte{0});

    const uint8_t return_42[] = {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3}; // mov eax, 42; ret
    std::memcpy(block.writable(), return_42, sizeof return_42);
    // The bytes went in through the writable view and are called at the other address, so 42 comes
    // back only if both views show the same memory.
    const auto function = reinterpret_cast<int (*)()>(reinterpret_cast<uintptr_t>(block.executable()));
    EXPECT_EQ(function(), 42);
}

TEST(ExecutableMemory, SizesAndOwnership) {
    // SIZE_MAX cannot be rounded up to whole pages without overflowing, so the result must be an
    // empty block.
    EXPECT_FALSE(ExecutableMemory::allocate(SIZE_MAX));
    EXPECT_FALSE(ExecutableMemory());

    ExecutableMemory empty = ExecutableMemory::allocate(0);
    ASSERT_TRUE(empty);
    EXPECT_GT(empty.size(), 0u);

    ExecutableMemory first = ExecutableMemory::allocate(1);
    const std::byte* executable = first.executable();
    ExecutableMemory second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(first.size(), 0u);
    // A move hands over the mapping without changing its address, so pointers to code in the block
    // still hold.
    EXPECT_EQ(second.executable(), executable);
    second = std::move(empty);
    EXPECT_FALSE(empty);
    EXPECT_TRUE(second);
}

} // namespace executable_memory_test
