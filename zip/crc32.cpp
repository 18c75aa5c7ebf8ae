#include "zip/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>

namespace zanth::zip {

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    uLong value = crc;
    // zlib counts in uInt: feed very large spans in pieces.
    constexpr std::size_t piece = 1u << 30;
    for (std::size_t done = 0; done < bytes.size(); done += piece) {
        const std::size_t length = std::min(piece, bytes.size() - done);
        value = ::crc32(value, bytes.data() + done, static_cast<uInt>(length));
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace zanth::zip
