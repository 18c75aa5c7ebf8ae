// How the texture loader tells a replacement image's format: by its first four bytes, "DDS " or the
// start of PNG's signature. A file that begins with neither never loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Lumara {

constexpr size_t imageSignatureSize = 4;

inline bool startsAsDds(const uint8_t* bytes, size_t size) {
    return size >= imageSignatureSize && std::memcmp(bytes, "DDS ", imageSignatureSize) == 0;
}

inline bool startsAsPng(const uint8_t* bytes, size_t size) {
    return size >= imageSignatureSize && std::memcmp(bytes, "\x89PNG", imageSignatureSize) == 0;
}

} // namespace Lumara
