// Container writer of the chunk encoder.
#include "gamedata/erz_pack.h"

#include "gamedata/erz.h"
#include "gamedata/erz_pack_detail.h"

#include <stdexcept>
#include <string>

namespace zanth::erz {

namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    // shift must be signed: the loop ends when it falls to -8.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_be16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

} // namespace

// The result is an 18-byte header followed by the packed stream. Sizes and CRCs are big-endian,
// the unpacked data's before the packed stream's, and the packed size leaves out the header.
std::vector<uint8_t> pack(std::span<const uint8_t> data, int method) {
    if (method != 1 && method != 2)
        throw std::invalid_argument("no packing method " + std::to_string(method));
    if (data.size() > UINT32_MAX) throw std::length_error("chunk data of 4 GiB or more");
    std::vector<uint8_t> packed = method == 1 ? pack_method1(data) : pack_method2(data);
    // Packing can lengthen data, since a single method-2 literal costs 9 bits, so the packed size
    // needs its own check against the 32-bit field.
    if (packed.size() > UINT32_MAX) throw std::length_error("packed chunk of 4 GiB or more");

    std::vector<uint8_t> out{'E', 'R', 'Z', static_cast<uint8_t>(method)};
    put_be32(out, static_cast<uint32_t>(data.size()));
    put_be32(out, static_cast<uint32_t>(packed.size()));
    put_be16(out, crc16(data.data(), data.size()));
    put_be16(out, crc16(packed.data(), packed.size()));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

} // namespace zanth::erz
