// The encoder's containers decode back to their input with both CRCs good.
#include "gamedata/erz.h"
#include "gamedata/erz_pack.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace erz_pack_test {

// Packs generated data with zanth::erz::pack, decodes it with zanth::erz::unpack and demands the
// same bytes back. The data comes from random_bytes, which hardly compresses, and
// structured_bytes, which offers many repeats; both take a seed. expect_round_trip does the work
// for one input and one method, and the main test calls it for each case with methods 1 and 2. The
// remaining tests look at the packed size and at method numbers that pack must refuse.
std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// Instruction-like words with repeats at every distance the methods can reach, runs
// of one byte and stretches of noise.
std::vector<uint8_t> structured_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v;
    while (v.size() < n) {
        switch (rng() % 5) {
        case 0:
            v.insert(v.end(), 1 + rng() % 300, static_cast<uint8_t>(rng()));
            break;
        case 1: {
            size_t back = 1 + rng() % 70000, len = 2 + rng() % 400;
            // The source index is taken from the growing end, so a distance shorter than the
            // length repeats the newest bytes. If the distance reaches before the start, nothing
            // is added and the outer loop draws again.
            for (size_t i = 0; i < len && back <= v.size(); ++i) v.push_back(v[v.size() - back]);
            break;
        }
        case 2:
            for (int i = rng() % 64; i > 0; --i) v.push_back(static_cast<uint8_t>(rng()));
            break;
        // Remainders 3 and 4 both land here, so words turn up twice as often as each other kind.
        default: {
            uint32_t word = 0x27BD0000u | (rng() & 0xFF), count = 1 + rng() % 40;
            // Writes words that rise by 4, high byte first: 27BD0010 is followed by 27BD0014.
            // Neighbouring words thus share most of their bytes and give short matches.
            for (uint32_t i = 0; i < count; ++i)
                for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>((word + i * 4) >> s));
        }
        }
    }
    // The last piece usually runs past n and is cut here.
    v.resize(n);
    return v;
}

void expect_round_trip(const std::vector<uint8_t>& data, int method) {
    std::vector<uint8_t> packed = zanth::erz::pack(data, method);
    // Must stop the helper on failure, because the magic check and the subtraction of the 18-byte
    // header below rely on this size. It leaves only this helper, so the other cases still run.
    ASSERT_GE(packed.size(), 18u);
    EXPECT_EQ(std::string(packed.begin(), packed.begin() + 3), "ERZ");
    std::vector<uint8_t> out;
    zanth::erz::Header header{};
    std::string error;
    ASSERT_TRUE(zanth::erz::unpack(packed.data(), packed.size(), out, header, error, true)) << error;
    EXPECT_EQ(header.method, uint32_t(method));
    EXPECT_EQ(header.packed_size, packed.size() - 18);
    EXPECT_TRUE(header.packed_crc_ok);
    EXPECT_TRUE(header.unpacked_crc_ok);
    // unpack accepts output longer than the unpacked size, so its success alone would not show a
    // match that runs over the end.
    ASSERT_EQ(out.size(), data.size()) << "the encoder's streams end exactly";
    EXPECT_TRUE(out == data);
}

TEST(ErzPack, RoundTripsRandomStructuredAndDegenerateData) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {0x42}},
        {"two bytes", {0x42, 0x42}},
        {"random 1", random_bytes(1, 1)},
        {"random 100k", random_bytes(100000, 2)},
        {"zeros 300k", std::vector<uint8_t>(300000, 0)},
        {"structured 8k", structured_bytes(8192, 3)},
        {"structured 1M", structured_bytes(1 << 20, 4)},
    };
    // Adds thirty sizes from 370 to 1443 bytes, in steps of 37, so that streams end at many
    // different places.
    for (uint32_t seed = 10; seed < 40; ++seed)
        cases.push_back({"small structured", structured_bytes(seed * 37, seed)});
    for (const Case& c : cases) {
        for (int method : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " method " + std::to_string(method));
            expect_round_trip(c.data, method);
        }
    }
}

TEST(ErzPack, CompressesRepetitiveData) {
    std::vector<uint8_t> data = structured_bytes(65536, 7);
    // The packed size includes the 18-byte header and must still be under 32768 bytes.
    for (int method : {1, 2}) EXPECT_LT(zanth::erz::pack(data, method).size(), data.size() / 2) << method;
}

TEST(ErzPack, RejectsUnknownMethod) {
    std::vector<uint8_t> data{1, 2, 3};
    // 0 and 3 are the neighbours of the two valid method numbers.
    EXPECT_THROW(zanth::erz::pack(data, 0), std::invalid_argument);
    EXPECT_THROW(zanth::erz::pack(data, 3), std::invalid_argument);
}

} // namespace erz_pack_test
