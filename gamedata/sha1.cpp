#include "gamedata/sha1.h"

#include <cstdio>
#include <cstring>

namespace zanth {

namespace {

uint32_t rotl(uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

} // namespace

void sha1_block(Sha1State& state, const uint8_t* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 |
               uint32_t(block[4 * i + 2]) << 8 | uint32_t(block[4 * i + 3]);
    }
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = state.h[0], b = state.h[1], c = state.h[2], d = state.h[3], e = state.h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    state.h[0] += a;
    state.h[1] += b;
    state.h[2] += c;
    state.h[3] += d;
    state.h[4] += e;
}

void sha1_hex(std::span<const uint8_t> data, char (&out)[41]) {
    Sha1State state;
    const size_t whole = data.size() / 64 * 64;
    for (size_t at = 0; at < whole; at += 64) sha1_block(state, data.data() + at);

    // Tail: the remaining bytes, the 0x80 marker, zero fill and the bit length, in one or two blocks.
    uint8_t tail[128] = {};
    const size_t rest = data.size() - whole;
    if (rest != 0) std::memcpy(tail, data.data() + whole, rest);
    tail[rest] = 0x80;
    const size_t tail_size = rest < 56 ? 64 : 128;
    const uint64_t bits = uint64_t(data.size()) * 8;
    for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = uint8_t(bits >> (8 * i));
    sha1_block(state, tail);
    if (tail_size == 128) sha1_block(state, tail + 64);

    for (int i = 0; i < 5; ++i) std::snprintf(out + 8 * i, 9, "%08x", state.h[i]);
}

} // namespace zanth
