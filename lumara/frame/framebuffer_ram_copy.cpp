/*
 * Swaps the bytes of 32-bit words, writes read-back bytes into guest memory with that swap, and
 * keeps snapshots of guest bytes. swapWords32 picks the vector or the scalar form by a processor
 * check made once at start-up. A read-back is clamped to RDRAM first, then written under the
 * shared mutex. The snapshot store is separate: it appends bytes to one growing buffer and finds
 * them again through its list of entries.
 */
#include "lumara/frame/framebuffer_ram_copy.h"

#include "runtime/guest_memory.h"

#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Lumara {

namespace {

#if defined(__x86_64__)
// Eight words at a time with one byte shuffle each; the tail one word at a time.
__attribute__((target("avx2"))) void swapWords32AVX2(uint32_t* dst, const uint32_t* src, size_t words) {
    // Result byte 0 takes source byte 3, so 0x11223344 becomes 0x44332211. The shuffle works
    // within each 16-byte half, which is why the pattern appears twice.
    const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6,
                                             5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    size_t i = 0;
    // For 29 words this loop does 16, the block after it 8, and the scalar call the last 5.
    // Unaligned loads and stores let the pointers lie on any word boundary.
    for (; i + 16 <= words; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(a, reverse));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 8), _mm256_shuffle_epi8(b, reverse));
    }
    if (i + 8 <= words) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(a, reverse));
        i += 8;
    }
    swapWords32Scalar(dst + i, src + i, words - i);
}

// Asked during static initialisation, before the compiler's own set-up may have run.
const bool hasAVX2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

} // namespace

// Kept one word at a time even where the compiler would vectorise: it is the reference the vector
// form is checked and measured against.
__attribute__((optimize("no-tree-vectorize"))) void swapWords32Scalar(uint32_t* dst, const uint32_t* src,
                                                                     size_t words) {
    for (size_t i = 0; i < words; i++) {
        dst[i] = __builtin_bswap32(src[i]);
    }
}

void swapWords32(uint32_t* dst, const uint32_t* src, size_t words) {
#if defined(__x86_64__)
    // The vector form is built for AVX2 whatever the build targets, so calling it without this
    // check could hit an illegal instruction.
    if (hasAVX2) {
        swapWords32AVX2(dst, src, words);
        return;
    }
#endif
    swapWords32Scalar(dst, src, words);
}

uint32_t clampToRDRAM(uint32_t address, uint32_t size, uint32_t rdramSize, const char* what) {
    uint32_t count = size;
    // Testing the address first keeps rdramSize - address from wrapping, and subtracting avoids an
    // overflow in address + size. With rdramSize 0x800000, 64 bytes at 0x7FFFF0 become 16, with 48
    // skipped.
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

std::mutex& framebufferWriteBackMutex() {
    // Built on first use, which the language makes thread-safe. It is not recursive, so a thread
    // holding it must not call readbackToRAM.
    static std::mutex mutex;
    return mutex;
}

uint32_t readbackToRAM(uint8_t* rdram, uint32_t rdramSize, uint32_t address, const uint8_t* bytes,
                       uint32_t size) {
    const uint32_t count = clampToRDRAM(address, size, rdramSize, "framebuffer readback");
    std::lock_guard lock(framebufferWriteBackMutex());
    uint32_t done = 0;
    // Whole aligned words: copy, then swap in place.
    if ((address & 3) == 0 && count >= 4) {
        // Ten bytes at an aligned address give two swapped words, and bytes 8 and 9 go through the
        // loop below. An unaligned address leaves done at 0, so that loop writes everything.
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
    // Later stores overwrite the bytes from the start, so entries handed out before a reset no
    // longer describe their data.
    used_ = 0;
    entries_.clear();
}

void RAMSnapshotStore::store(uint32_t index, uint32_t address, const uint8_t* source, uint32_t size) {
    const size_t needed = size_t(used_) + size;
    if (bytes_.size() < needed) {
        // Grows to one and a half times the need, 1000 bytes giving 1500, to resize less often.
        // Growth can move the buffer: entries hold offsets for that reason, and a pointer from
        // data() lasts only until the next store.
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
            // Keeps scanning, so the match stored last wins, not the one with the highest index;
            // the two agree when snapshots are stored in rising index order. With indices 0, 2 and
            // 5 stored, asking for 3 finds 2.
            found = entry;
        }
    }
    return found;
}

} // namespace Lumara
