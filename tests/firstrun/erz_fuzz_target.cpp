// libFuzzer entry for the chunk decoder: the input is decoded as a container, and
// also as the packed data of a container of each method.
#include "gamedata/erz.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Headers may claim up to 4 GiB of output, which the decoder is allowed to produce;
// the fuzzer looks for memory faults, not for large allocations.
constexpr uint32_t max_claimed_size = 1u << 22;

void decode(const uint8_t* data, size_t size, bool check_crc) {
    std::vector<uint8_t> out;
    zanth::erz::Header header{};
    std::string error;
    if (zanth::erz::unpack(data, size, out, header, error, check_crc)) {
        if (out.size() < header.unpacked_size) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
}

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 8 && be32(data + 4) <= max_claimed_size) decode(data, size, true);
    if (size > (1u << 20)) return 0;
    for (uint8_t method : {1, 2}) {
        uint32_t unpacked = static_cast<uint32_t>(size * 4);
        uint32_t packed = static_cast<uint32_t>(size);
        std::vector<uint8_t> c{'R',
                               'N',
                               'C',
                               method,
                               uint8_t(unpacked >> 24),
                               uint8_t(unpacked >> 16),
                               uint8_t(unpacked >> 8),
                               uint8_t(unpacked),
                               uint8_t(packed >> 24),
                               uint8_t(packed >> 16),
                               uint8_t(packed >> 8),
                               uint8_t(packed),
                               0,
                               0,
                               0,
                               0,
                               0,
                               0};
        c.insert(c.end(), data, data + size);
        decode(c.data(), c.size(), false);
    }
    return 0;
}
