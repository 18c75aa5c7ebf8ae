// Chunk container: header checks, CRCs and dispatch to the two method decoders.
#include "gamedata/erz.h"

#include "gamedata/erz_detail.h"

namespace zanth::erz {

namespace {

constexpr size_t header_size = 18;
// Must match the eight zero bytes that the method decoders are promised in erz_detail.h.
constexpr size_t read_padding = 8;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

bool magic_ok(const uint8_t* p) {
    return (p[0] == 'R' && p[1] == 'N' && p[2] == 'C') || (p[0] == 'E' && p[1] == 'R' && p[2] == 'Z');
}

} // namespace

void append_match(std::vector<uint8_t>& out, size_t distance, size_t length) {
    if (out.size() < distance) throw DecodeError("match before start");
    size_t from = out.size() - distance;
    // Indexes `out` afresh at each step, because `push_back` may move the buffer and the source
    // may run into bytes added by this very loop. With `ab` in `out`, distance 2 and length 5
    // append `ababa`. The distance must be at least 1.
    for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
}

// After a failure `out` may hold part of the data, and `header` is filled only if the size and
// magic tests passed.
bool unpack(const uint8_t* data, size_t size, std::vector<uint8_t>& out, Header& header, std::string& error,
            bool check_crc) {
    out.clear();
    if (size < header_size) {
        error = "short header";
        return false;
    }
    if (!magic_ok(data)) {
        error = "bad magic";
        return false;
    }
    header.method = data[3];
    header.unpacked_size = be32(data + 4);
    header.packed_size = be32(data + 8);
    header.unpacked_crc = be16(data + 12);
    header.packed_crc = be16(data + 14);
    // Widened before adding, so that with a 64-bit `size_t` a huge packed size cannot wrap round
    // and pass. Input beyond the packed data is ignored.
    if (header_size + size_t{header.packed_size} > size) {
        error = "packed size exceeds input";
        return false;
    }

    // The bit readers run off the end into zero padding instead of testing for it.
    std::vector<uint8_t> packed(data + header_size, data + header_size + header.packed_size);
    // Has to run before the padding is added, since the sum covers the packed bytes only.
    if (check_crc) header.packed_crc_ok = crc16(packed.data(), packed.size()) == header.packed_crc;
    // Only saves reallocations; the extra 4096 bytes leave room for a decoder that overshoots.
    out.reserve(size_t{header.unpacked_size} + 4096);
    packed.resize(packed.size() + read_padding, 0);

    try {
        switch (header.method) {
        case 1:
            unpack_method1(packed.data(), packed.size(), header.unpacked_size, out);
            break;
        case 2:
            unpack_method2(packed.data(), packed.size(), header.unpacked_size, out);
            break;
        default:
            error = "unknown method " + std::to_string(header.method);
            return false;
        }
    } catch (const DecodeError& e) {
        error = e.message();
        return false;
    }

    if (out.size() < header.unpacked_size) {
        error = "short output";
        return false;
    }
    // Sums the first `unpacked_size` bytes, as `out` may be longer; the test above makes sure they
    // exist.
    if (check_crc) header.unpacked_crc_ok = crc16(out.data(), header.unpacked_size) == header.unpacked_crc;
    return true;
}

} // namespace zanth::erz
