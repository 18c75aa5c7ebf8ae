#include "gamedata/byte_order.h"

#include <algorithm>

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
    image.resize((image.size() + 3) / 4 * 4, 0);
    if (mask == 0) return;
    for (size_t at = 0; at < image.size(); at += 4) {
        uint8_t group[4];
        for (size_t k = 0; k < 4; ++k) group[k ^ size_t(mask & 3)] = image[at + k];
        std::copy(group, group + 4, image.begin() + std::ptrdiff_t(at));
    }
}

} // namespace zanth
