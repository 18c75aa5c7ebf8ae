// Hand-made packed streams for the decoder's edge cases: every bit is placed by the
// test, independent of the project's encoder.
#pragma once

#include "gamedata/erz.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace erz_test {

// Method 1: bits least significant first in 16-bit little-endian words; literal bytes
// go after the word being filled.
class Method1Stream {
public:
    struct Codes {
        std::vector<unsigned> lengths;
        std::vector<uint32_t> codes; // canonical, most significant bit first on the stream
    };

    void bits(uint32_t value, unsigned n) {
        for (unsigned i = 0; i < n; ++i) put((value >> i) & 1);
    }

    Codes table(const std::vector<unsigned>& lengths) {
        bits(static_cast<uint32_t>(lengths.size()), 5);
        for (unsigned l : lengths) bits(l, 4);
        Codes c{lengths, std::vector<uint32_t>(lengths.size())};
        uint32_t code = 0;
        for (unsigned l = 1; l <= 16; ++l) {
            for (size_t s = 0; s < lengths.size(); ++s)
                if (lengths[s] == l) c.codes[s] = code++;
            code <<= 1;
        }
        return c;
    }

    void keep_table() { bits(0, 5); }
    void count(uint32_t n) { bits(n, 16); }

    void value(const Codes& c, uint32_t v) {
        unsigned s = v < 2 ? v : static_cast<unsigned>(std::bit_width(v));
        for (unsigned i = c.lengths[s]; i-- > 0;) put((c.codes[s] >> i) & 1);
        if (s >= 2) bits(v - (1u << (s - 1)), s - 1);
    }

    void literals(const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

    std::vector<uint8_t> out{0, 0};

private:
    void put(unsigned bit) {
        if (used_ == 16) {
            slot_ = out.size();
            out.insert(out.end(), 2, 0);
            used_ = 0;
        }
        if (bit) out[slot_ + used_ / 8] |= static_cast<uint8_t>(1u << (used_ % 8));
        ++used_;
    }
    size_t slot_ = 0;
    unsigned used_ = 2;
};

// Method 2: bits most significant first in bytes; other bytes follow the flag byte
// being filled.
class Method2Stream {
public:
    void bits(unsigned value, unsigned n) {
        while (n-- > 0) put((value >> n) & 1);
    }
    void byte(uint8_t b) { out.push_back(b); }
    // The offset prefix for a distance below 257: a 0 bit, then the low byte.
    void near_offset(unsigned distance) {
        bits(0, 1);
        byte(static_cast<uint8_t>(distance - 1));
    }
    void end() {
        bits(0b1111, 4);
        byte(0);
        bits(0, 1);
    }

    std::vector<uint8_t> out{0};

private:
    void put(unsigned bit) {
        if (used_ == 8) {
            slot_ = out.size();
            out.push_back(0);
            used_ = 0;
        }
        if (bit) out[slot_] |= static_cast<uint8_t>(0x80 >> used_);
        ++used_;
    }
    size_t slot_ = 0;
    unsigned used_ = 2;
};

inline std::vector<uint8_t> container(int method, uint32_t unpacked_size, const std::vector<uint8_t>& packed,
                                      const char* magic = "ERZ") {
    std::vector<uint8_t> c{static_cast<uint8_t>(magic[0]), static_cast<uint8_t>(magic[1]),
                           static_cast<uint8_t>(magic[2]), static_cast<uint8_t>(method)};
    auto be = [&c](uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) c.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    be(unpacked_size, 4);
    be(static_cast<uint32_t>(packed.size()), 4);
    be(0, 2); // unpacked CRC: filled in by callers that care
    be(zanth::erz::crc16(packed.data(), packed.size()), 2);
    be(0, 2);
    c.insert(c.end(), packed.begin(), packed.end());
    return c;
}

} // namespace erz_test
