#include "runtime/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace guest_memory_test {

class GuestMemory : public ::testing::Test {
protected:
    void SetUp() override {
        rdram = vexil::reserve_guest_memory();
        ASSERT_NE(rdram, nullptr);
    }
    void TearDown() override {
        if (rdram != nullptr) {
            EXPECT_TRUE(vexil::release_guest_memory(rdram));
        }
    }
    std::uint8_t* rdram = nullptr;
};

TEST_F(GuestMemory, OffsetsFollowTheSignExtendedAddressRule) {
    struct Case {
        std::uint64_t address;
        std::uint32_t offset;
    };
    const Case cases[] = {
        {0x8000'0000u, 0x0000'0000u}, {0xFFFF'FFFF'8000'0000ull, 0x0000'0000u},
        {0x8000'0300u, 0x0000'0300u}, {0x9FFF'FFFFu, 0x1FFF'FFFFu},
        {0xA000'0000u, 0x2000'0000u}, {0xFFFF'FFFF'A000'0000ull, 0x2000'0000u},
        {0x0000'0000u, 0x8000'0000u}, {0x7FFF'FFFFu, 0xFFFF'FFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vexil::guest::offset(c.address), c.offset) << std::hex << c.address;
    }
}

TEST_F(GuestMemory, BytesHalvesWordsAndDoublesLandWhereTheConsoleWordsPutThem) {
    using namespace vexil::guest;
    write_u8(rdram, 0x8000'0000u, 0xAB);
    EXPECT_EQ(rdram[3], 0xAB);
    write_u8(rdram, 0x8000'0003u, 0xCD);
    EXPECT_EQ(rdram[0], 0xCD);

    write_u16(rdram, 0x8000'0010u, 0x1234);
    EXPECT_EQ(rdram[0x12], 0x34);
    EXPECT_EQ(rdram[0x13], 0x12);
    write_u16(rdram, 0x8000'0012u, 0xBEEF);
    EXPECT_EQ(rdram[0x10], 0xEF);
    EXPECT_EQ(rdram[0x11], 0xBE);

    write_u32(rdram, 0x8000'0020u, 0x1122'3344u);
    EXPECT_EQ(rdram[0x20], 0x44);
    EXPECT_EQ(rdram[0x23], 0x11);
    // The big-endian view: the byte at the word's own address is its most significant byte.
    EXPECT_EQ(read_u8(rdram, 0x8000'0020u), 0x11);
    EXPECT_EQ(read_u8(rdram, 0x8000'0023u), 0x44);
    EXPECT_EQ(read_u16(rdram, 0x8000'0020u), 0x1122);
    EXPECT_EQ(read_u16(rdram, 0x8000'0022u), 0x3344);

    write_u64(rdram, 0x8000'0040u, 0x0102'0304'0506'0708ull);
    EXPECT_EQ(read_u32(rdram, 0x8000'0040u), 0x0102'0304u);
    EXPECT_EQ(read_u32(rdram, 0x8000'0044u), 0x0506'0708u);
    EXPECT_EQ(read_u64(rdram, 0xFFFF'FFFF'8000'0040ull), 0x0102'0304'0506'0708ull);

    write_u32(rdram, 0x8000'0050u, 0xFFFF'FF80u);
    EXPECT_EQ(read_s8(rdram, 0x8000'0053u), -128);
    EXPECT_EQ(read_s16(rdram, 0x8000'0052u), -128);
    EXPECT_EQ(read_s32(rdram, 0x8000'0050u), -128);
}

TEST_F(GuestMemory, TheWholeWritableWindowIsOpen) {
    using namespace vexil::guest;
    write_u32(rdram, 0x807F'FFFCu, 1u);
    write_u32(rdram, 0x9FFF'FFFCu, 2u);
    EXPECT_EQ(read_u32(rdram, 0x807F'FFFCu), 1u);
    EXPECT_EQ(read_u32(rdram, 0x9FFF'FFFCu), 2u);
}

using GuestMemoryDeathTest = GuestMemory;

TEST_F(GuestMemoryDeathTest, WritesOutsideTheWritableWindowFault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(vexil::guest::write_u32(rdram, 0xA000'0000u, 1u), "");
    EXPECT_DEATH(vexil::guest::write_u8(rdram, 0x0000'0000u, 1u), "");
    // Where translated code's access lands when its base register and offset cross 0x80000000.
    EXPECT_DEATH(*reinterpret_cast<volatile std::uint8_t*>(rdram - 0x8000) = 1, "");
    EXPECT_DEATH(
        *reinterpret_cast<volatile std::uint8_t*>(rdram + vexil::guest_reservation_size + 0x7FFF) = 1, "");
}

} // namespace guest_memory_test
