#include "lumara/app/zip_path_scan.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace Lumara {

namespace {

constexpr uint64_t multiplier = 0x9E3779B97F4A7C15ull;

// The last mix: every byte reaches the low bits, which pick the table's place, and the high bits,
// which the table keeps as a tag.
uint64_t finish(uint64_t hash) {
    hash ^= hash >> 32;
    hash *= multiplier;
    return hash ^ (hash >> 29);
}

uint64_t hashPath(std::string_view path) {
    const size_t size = path.size();
    uint64_t hash = multiplier ^ size;
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        uint64_t word;
        std::memcpy(&word, path.data() + at, 8);
        hash = ((hash ^ word) * multiplier);
        hash ^= hash >> 29;
    }
    if (at < size) {
        // The last bytes, read as the word that ends with the path when the path is that long.
        const size_t rest = size - at;
        uint64_t word = 0;
        if (size >= 8) {
            std::memcpy(&word, path.data() + size - 8, 8);
            word >>= 8 * (8 - rest);
        } else {
            for (size_t i = 0; i < rest; ++i) word |= uint64_t(uint8_t(path[at + i])) << (8 * i);
        }
        hash = (hash ^ word) * multiplier;
    }
    return finish(hash);
}

#if defined(__SSE2__) || defined(_M_X64)

// Bit i set where byte i of the 16 at `bytes` is a '\\' or a NUL, or a '.' after a '.' (the byte
// before the first counts as a '.' when `previousDot` is 1); `dots` gets the bits of the '.' bytes.
uint32_t specialBytes(const char* bytes, uint32_t previousDot, uint32_t& dots) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    dots = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('.'))));
    const __m128i separators =
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(block, _mm_setzero_si128()));
    return uint32_t(_mm_movemask_epi8(separators)) | (dots & ((dots << 1) | previousDot));
}

bool hasSpecialBytes(std::string_view path) {
    const size_t size = path.size();
    uint32_t special = 0;
    uint32_t previousDot = 0;
    uint32_t dots = 0;
    size_t at = 0;
    for (; at + 16 <= size; at += 16) {
        special |= specialBytes(path.data() + at, previousDot, dots);
        previousDot = dots >> 15;
    }
    const size_t rest = size - at;
    if (rest == 0) return special != 0;
    if (size >= 16) {
        // The block that ends with the path: only its last `rest` bytes are new, and the byte before
        // them is in it, so a ".." across the two blocks is seen.
        return (special | (specialBytes(path.data() + size - 16, 0, dots) >> (16 - rest))) != 0;
    }
    char block[16];
    std::memset(block, 'a', sizeof block);
    std::memcpy(block, path.data(), rest);
    return specialBytes(block, 0, dots) != 0;
}

#else

bool hasSpecialBytes(std::string_view path) {
    char previous = 0;
    for (const char c : path) {
        if (c == '\\' || c == '\0' || (c == '.' && previous == '.')) return true;
        previous = c;
    }
    return false;
}

#endif

} // namespace

ZipPathScan scanZipPath(std::string_view path) {
    ZipPathScan scan;
    scan.hash = hashPath(path);
    scan.plain = !path.empty() && path.front() != '/' && !(path.size() >= 2 && path[1] == ':') &&
                 !hasSpecialBytes(path);
    return scan;
}

} // namespace Lumara
