// Runs the demo boot's chunk unpacker, built for the host, on a container.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

extern "C" void Erz_Unpack(const uint8_t* src, uint8_t* dst);

namespace zanth::demo_test {

// A container around packed bytes, with zero CRCs.
inline std::vector<uint8_t> container(int method, uint32_t unpacked, std::span<const uint8_t> packed) {
    std::vector<uint8_t> c(18 + packed.size(), 0);
    c[0] = 'E';
    c[1] = 'R';
    c[2] = 'Z';
    c[3] = static_cast<uint8_t>(method);
    const uint32_t sizes[2] = {unpacked, static_cast<uint32_t>(packed.size())};
    for (int f = 0; f < 2; f++) {
        for (int i = 0; i < 4; i++) c[4 + 4 * f + i] = static_cast<uint8_t>(sizes[f] >> (24 - 8 * i));
    }
    for (size_t i = 0; i < packed.size(); i++) c[18 + i] = packed[i];
    return c;
}

inline std::vector<uint8_t> container(int method, uint32_t unpacked, const std::vector<uint8_t>& packed) {
    return container(method, unpacked, std::span<const uint8_t>(packed));
}

// The unpacker's output: room for the unpacked size and the 64 KiB a method-2
// stream may run past it, pre-filled with 0xEE so that untouched bytes show.
inline std::vector<uint8_t> demo_unpack(const std::vector<uint8_t>& c) {
    const uint32_t unpacked = (uint32_t{c[4]} << 24) | (uint32_t{c[5]} << 16) | (uint32_t{c[6]} << 8) | c[7];
    std::vector<uint8_t> out(unpacked + 0x10000 + 16, 0xEE);
    Erz_Unpack(c.data(), out.data());
    return out;
}

} // namespace zanth::demo_test
