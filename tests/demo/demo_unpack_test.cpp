// The demo boot's own chunk unpacker (the C that runs on the console when no host
// hook stands in for it), built for the host: hand-made containers here; the
// encoder's containers and the ROMs' chunks in demo_rom_test.cpp.
#include "gamedata/erz_pack.h"
#include "tests/demo/demo_unpack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace demo_unpack_test {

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

// Writes a method-1 stream: bits least significant first into 16-bit little-endian
// words; a literal run goes right after the word being filled, and the bits go on in
// that word, then in a new word after the run.
class Method1Writer {
public:
    Method1Writer() { bits(0, 2); } // the two skipped bits
    void bits(uint32_t value, int n) {
        for (int i = 0; i < n; i++) {
            if (used_ == 16) {
                word_ = out_.size();
                out_.resize(out_.size() + 2, 0);
                used_ = 0;
            }
            if ((value >> i) & 1u) out_[word_ + used_ / 8] |= static_cast<uint8_t>(1u << (used_ % 8));
            used_++;
        }
    }
    // A canonical code, most significant bit first.
    void code(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; i--) bits((value >> i) & 1u, 1);
    }
    void literals(const std::string& text) { out_.insert(out_.end(), text.begin(), text.end()); }
    const std::vector<uint8_t>& bytes() const { return out_; }

private:
    std::vector<uint8_t> out_ = std::vector<uint8_t>(2, 0);
    size_t word_ = 0;
    int used_ = 0;
};

TEST(DemoUnpack, Method1LiteralRunsAndAMatchAcrossWords) {
    Method1Writer w;
    // Tables: literal runs use symbols 1 and 2 (codes 0 and 1), distances symbol 2
    // (code 0), match lengths symbol 3 (code 0).
    w.bits(3, 5);
    for (uint32_t len : {0u, 1u, 1u}) w.bits(len, 4);
    w.bits(3, 5);
    for (uint32_t len : {0u, 0u, 1u}) w.bits(len, 4);
    w.bits(4, 5);
    for (uint32_t len : {0u, 0u, 0u, 1u}) w.bits(len, 4);
    w.bits(2, 16); // two literal runs, one match
    w.code(1, 1);  // run of 3: symbol 2, extra bit 1
    w.bits(1, 1);
    w.literals("ABC");
    w.code(0, 1); // distance 3: symbol 2, extra bit 0
    w.bits(0, 1);
    w.code(0, 1); // length 6: symbol 3, extra bits 0
    w.bits(0, 2);
    w.code(0, 1); // run of 1: symbol 1
    w.literals("X");
    const std::vector<uint8_t> out = demo_unpack(container(1, 10, w.bytes()));
    EXPECT_EQ(std::string(out.begin(), out.begin() + 10), "ABCABCABCX");
    EXPECT_EQ(out[10], 0xEE);
}

TEST(DemoUnpack, Method1WithoutTablesWritesNothing) {
    // An all-zero stream: the first table read finds no codes, so the first
    // literal-run decode fails.
    const std::vector<uint8_t> out = demo_unpack(container(1, 16, std::vector<uint8_t>(8, 0)));
    EXPECT_EQ(out[0], 0xEE);
}

// The project's encoder and the boot's unpacker agree on data with long and short
// matches, literal runs and a run-length stretch, with both methods.
TEST(DemoUnpack, EncoderContainersRoundTrip) {
    std::vector<uint8_t> data(150000);
    uint32_t x = 12345;
    for (size_t i = 0; i < data.size(); i++) {
        x = x * 1103515245u + 12345u;
        if (i < 40000)
            data[i] = static_cast<uint8_t>(x >> 24); // noise
        else if (i < 90000)
            data[i] = static_cast<uint8_t>("quorin rides "[i % 13]); // repeats
        else if (i < 120000)
            data[i] = 0; // one long run
        else
            data[i] = static_cast<uint8_t>((x >> 28) + i % 7); // short matches
    }
    for (int method : {1, 2}) {
        for (size_t size : {size_t{1}, size_t{2}, size_t{300}, size_t{65536}, data.size()}) {
            const std::span<const uint8_t> in(data.data(), size);
            const std::vector<uint8_t> out = demo_unpack(zanth::erz::pack(in, method));
            EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()))
                << "method " << method << ", " << size << " bytes";
        }
    }
}

} // namespace demo_unpack_test
