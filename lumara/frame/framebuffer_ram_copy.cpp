#include "lumara/frame/framebuffer_ram_copy.h"

#include "runtime/guest_memory.h"

#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Lumara {

namespace {

#if defined(__SSE2__)
// Byte-reverses each 32-bit lane with SSE2 only: swap the bytes of each 16-bit half, then the halves.
inline __m128i swapLanes(__m128i v) {
    const __m128i bytesSwapped = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(bytesSwapped, 0xB1), 0xB1);
}
#endif

} // namespace

void swapWords32Scalar(uint32_t* dst, const uint32_t* src, size_t words) {
    for (size_t i = 0; i < words; i++) {
        dst[i] = __builtin_bswap32(src[i]);
    }
}

void swapWords32(uint32_t* dst, const uint32_t* src, size_t words) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= words; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), swapLanes(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), swapLanes(b));
    }
#endif
    swapWords32Scalar(dst + i, src + i, words - i);
}

uint32_t clampToRDRAM(uint32_t address, uint32_t size, uint32_t rdramSize, const char* what) {
    uint32_t count = size;
    if (address >= rdramSize) {
        count = 0;
    } else if (count > rdramSize - address) {
        count = rdramSize - address;
    }
    if (count < size) {
        std::fprintf(stderr, "Lumara: %s at 0x%08X of %u bytes passes the end of RDRAM; %u bytes skipped\n",
                     what, address, size, size - count);
    }
    return count;
}

uint32_t readbackToRAM(uint8_t* rdram, uint32_t rdramSize, uint32_t address, const uint8_t* bytes,
                       uint32_t size) {
    const uint32_t count = clampToRDRAM(address, size, rdramSize, "framebuffer readback");
    uint32_t done = 0;
    // Whole aligned words: copy, then swap in place.
    if ((address & 3) == 0 && count >= 4) {
        const uint32_t words = count / 4;
        std::memcpy(rdram + address, bytes, size_t(words) * 4);
        uint32_t* target = reinterpret_cast<uint32_t*>(rdram + address);
        swapWords32(target, target, words);
        done = words * 4;
    }
    // What is left merges into the words that were there.
    for (uint32_t i = done; i < count; i++) {
        vexil::guest::write_u8(rdram, 0x8000'0000u | (address + i), bytes[i]);
    }
    return count;
}

void RAMSnapshotStore::reset() {
    used_ = 0;
    entries_.clear();
}

void RAMSnapshotStore::store(uint32_t index, uint32_t address, const uint8_t* source, uint32_t size) {
    const size_t needed = size_t(used_) + size;
    if (bytes_.size() < needed) {
        bytes_.resize(needed * 3 / 2);
    }
    std::memcpy(bytes_.data() + used_, source, size);
    entries_.push_back({index, address, used_, size});
    used_ += size;
}

std::optional<RAMSnapshotStore::Entry> RAMSnapshotStore::find(uint32_t index, uint32_t address) const {
    std::optional<Entry> found;
    for (const Entry& entry : entries_) {
        if (entry.address == address && entry.index <= index) {
            found = entry;
        }
    }
    return found;
}

} // namespace Lumara
