/*
 * Tells the byte order of a dump from its first four bytes and rearranges data into big-endian
 * order. The mask from `detect_byte_order` is meant for `to_big_endian`, but a caller has to stop
 * at -1 first: only the low two bits are used there, and -1 would act like 3.
 */
#include "gamedata/byte_order.h"

#include <cstring>

namespace zanth {

int detect_byte_order(std::span<const uint8_t> first_bytes) {
    if (first_bytes.size() < 4) return -1;
    static constexpr uint8_t z64[4] = {0x80, 0x37, 0x12, 0x40};
    for (const int mask : {0, 1, 3}) {
        bool match = true;
        for (int k = 0; k < 4 && match; ++k) match = first_bytes[size_t(k)] == z64[k ^ mask];
        if (match) return mask;
    }
    return -1;
}

void to_big_endian(std::vector<uint8_t>& image, int mask) {
    // Rounds the size up to whole groups: 5 bytes become 8, while 8 stay 8.
    image.resize((image.size() + 3) / 4 * 4, 0);
    to_big_endian(std::span<uint8_t>(image), mask);
}

void to_big_endian(std::span<uint8_t> groups, int mask) {
    if (mask == 0) return;
    const size_t whole = groups.size() / 4 * 4;
    for (size_t at = 0; at < whole; at += 4) {
        uint32_t word;
        std::memcpy(&word, groups.data() + at, 4);
        // The group as a little-endian word: byte k moves to k XOR mask.
        switch (mask & 3) {
        case 1:
            // Swaps neighbouring bytes: 0x44332211 becomes 0x33441122.
            word = ((word & 0x00FF00FFu) << 8) | ((word >> 8) & 0x00FF00FFu);
            break;
        case 2:
            word = (word << 16) | (word >> 16);
            break;
        default:
            word = __builtin_bswap32(word);
            break;
        }
        std::memcpy(groups.data() + at, &word, 4);
    }
}

} // namespace zanth
