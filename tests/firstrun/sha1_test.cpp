#include "gamedata/sha1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sha1_test {

std::string sha1_of(const std::string& text) {
    char out[41];
    zanth::sha1_hex({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, out);
    return out;
}

// Known answers of FIPS 180, including lengths around the padding boundaries (55, 56
// and 64 bytes need one, two and two tail blocks).
TEST(Sha1, KnownAnswers) {
    EXPECT_EQ(sha1_of(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1_of("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(sha1_of(std::string(55, 'a')), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
    EXPECT_EQ(sha1_of(std::string(56, 'a')), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
    EXPECT_EQ(sha1_of(std::string(64, 'a')), "0098ba824b5c16427bd7a1122a5a442a25ec644d");
    EXPECT_EQ(sha1_of(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

} // namespace sha1_test
