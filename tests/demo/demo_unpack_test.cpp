// The demo boot's own chunk unpacker (the C that runs on the console when no host
// hook stands in for it), built for the host: hand-made containers here; the
// encoder's containers and the ROMs' chunks in demo_rom_test.cpp.
#include "tests/demo/demo_unpack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zanth::demo_test::container;
using zanth::demo_test::demo_unpack;

TEST(DemoUnpack, Method2LiteralMatchAndEnd) {
    // Two skipped bits, then: literal 'A'; match of 2 at distance 1; end marker.
    const std::vector<uint8_t> packed = {0x1B, 'A', 0x00, 0xC0, 0x00};
    const std::vector<uint8_t> out = demo_unpack(container(2, 3, packed));
    EXPECT_EQ(std::string(out.begin(), out.begin() + 3), "AAA");
}

TEST(DemoUnpack, Method2StopsAtAMatchBeforeTheStart) {
    // A match of 2 at distance 1 with nothing produced yet: nothing is written.
    const std::vector<uint8_t> packed = {0x36, 0x00, 0xC0, 0x00};
    std::vector<uint8_t> out = demo_unpack(container(2, 2, packed));
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[1], 0xEE);
}

TEST(DemoUnpack, LeavesOtherMagicsAndMethodsAlone) {
    std::vector<uint8_t> c = container(2, 3, {0x1B, 'A', 0x00, 0xC0, 0x00});
    c[0] = 'X';
    EXPECT_EQ(demo_unpack(c)[0], 0xEE);
    c = container(3, 3, {0x1B, 'A', 0x00, 0xC0, 0x00});
    EXPECT_EQ(demo_unpack(c)[0], 0xEE);
    c = container(2, 3, {0x1B, 'A', 0x00, 0xC0, 0x00});
    c[0] = 'R';
    c[1] = 'N';
    c[2] = 'C';
    EXPECT_EQ(demo_unpack(c)[0], 'A');
}

TEST(DemoUnpack, Method1WithoutTablesWritesNothing) {
    // An all-zero stream: the first table read finds no codes, so the first
    // literal-run decode fails.
    const std::vector<uint8_t> out = demo_unpack(container(1, 16, std::vector<uint8_t>(8, 0)));
    EXPECT_EQ(out[0], 0xEE);
}

} // namespace
