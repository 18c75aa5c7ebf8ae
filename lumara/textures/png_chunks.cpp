#include "lumara/textures/png_chunks.h"

#include <cstring>

namespace Lumara {

namespace {

uint32_t bigEndian(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Deflate gives at most 258 bytes for two bits of input (a longest match), so about 1,032 bytes out
// per byte in; the stream's header and the last block's end allow a few bytes more.
constexpr uint64_t maxInflateRatio = 1032;
constexpr uint64_t inflateSlack = 1024;

uint32_t channelsOf(uint8_t colorType) {
    switch (colorType) {
    case 0:
        return 1;
    case 2:
        return 3;
    case 3:
        return 1;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

} // namespace

bool pngChunksFit(const uint8_t* bytes, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes == nullptr || size < sizeof signature || std::memcmp(bytes, signature, sizeof signature) != 0) {
        return false;
    }
    uint64_t rowBytes = 0;
    uint64_t height = 0;
    uint64_t imageData = 0;
    bool header = false;
    for (size_t at = sizeof signature; at < size;) {
        if (size - at < 12) return false;
        const uint64_t length = bigEndian(bytes + at);
        const uint8_t* type = bytes + at + 4;
        if (length > size - at - 12) return false;
        const uint8_t* data = bytes + at + 8;
        if (!header) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length < 13) return false;
            const uint64_t width = bigEndian(data);
            height = bigEndian(data + 4);
            const uint64_t bits = data[8];
            const uint32_t channels = channelsOf(data[9]);
            if (width == 0 || height == 0 || bits == 0 || bits > 16 || channels == 0) return false;
            // A filter byte and the packed samples per row.
            rowBytes = 1 + (width * channels * bits + 7) / 8;
            header = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            imageData += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + length;
    }
    if (!header || imageData == 0) return false;
    // rowBytes × height would not fit in 64 bits for the largest sizes a header can name.
    return rowBytes <= (imageData * maxInflateRatio + inflateSlack) / height;
}

} // namespace Lumara
