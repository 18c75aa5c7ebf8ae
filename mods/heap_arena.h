// A constant-time allocator whose whole state lives in the memory it manages: a 160-byte header of 32
// power-of-two bins, then fragments with 16-byte headers linked by 32-bit offsets from the start. The
// mod heap runs one inside guest memory, where mod code can also write over it, so every offset read
// back from that memory is checked before it is followed: a damaged heap refuses work, it never
// steers a read or write outside its own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vexil::mods {

namespace heap_layout {
inline constexpr std::uint32_t header_size = 160;
inline constexpr std::uint32_t bin_count = 32;
inline constexpr std::uint32_t nonempty_bins = 128;
inline constexpr std::uint32_t capacity = 136;
inline constexpr std::uint32_t allocated = 140;
inline constexpr std::uint32_t peak_allocated = 144;
inline constexpr std::uint32_t peak_request = 148;
inline constexpr std::uint32_t failed_requests = 152; // 64 bits
// Fragment header fields, from the fragment's start.
inline constexpr std::uint32_t next = 0;
inline constexpr std::uint32_t prev = 4;
inline constexpr std::uint32_t size = 8;
inline constexpr std::uint32_t used = 12;
inline constexpr std::uint32_t next_free = 16;
inline constexpr std::uint32_t prev_free = 20;
inline constexpr std::uint32_t fragment_header = 16;
inline constexpr std::uint32_t min_fragment = 32;
inline constexpr std::uint32_t smallest_region = 192;
inline constexpr std::uint64_t largest_capacity = 0x8000'0000ull;
} // namespace heap_layout

class HeapArena {
public:
    // Lays a fresh heap over `size` bytes at `base`. Refused (false; every later request gets no block
    // and nothing is read or written) when `base` is null or not 16-byte aligned, or `size` is below 192.
    bool setup(std::uint8_t* base, std::uint64_t size);

    // A 16-byte aligned block of at least `size` bytes, or null.
    std::uint8_t* alloc(std::uint32_t size);
    // Returns a block to the heap; null does nothing. Anything that is not a block in use of this heap
    // (a stray address, a second free, a header that was written over) is ignored and counted.
    void free(std::uint8_t* block);

    bool ready() const { return base_ != nullptr; }
    std::uint8_t* base() const { return base_; }
    // Bytes available to fragments, headers included, as fixed at set-up.
    std::uint32_t capacity() const { return capacity_; }
    std::uint64_t ignored_frees() const { return ignored_frees_; }

private:
    std::uint32_t read32(std::uint32_t offset) const {
        std::uint32_t value;
        std::memcpy(&value, base_ + offset, sizeof value);
        return value;
    }
    void write32(std::uint32_t offset, std::uint32_t value) {
        std::memcpy(base_ + offset, &value, sizeof value);
    }
    std::uint32_t end() const { return heap_layout::header_size + capacity_; }
    // Whether a fragment header may start at `offset`.
    bool fragment_at(std::uint32_t offset) const {
        return offset >= heap_layout::header_size && offset % heap_layout::min_fragment == 0 &&
               offset <= end() - heap_layout::min_fragment;
    }
    // Whether `size` fits a fragment at `offset`.
    bool size_fits(std::uint32_t offset, std::uint32_t size) const {
        return size >= heap_layout::min_fragment && size % heap_layout::min_fragment == 0 &&
               size <= end() - offset;
    }
    // Whether the fragment's `next` is where a fragment of `size` bytes at `offset` ends.
    bool next_linked(std::uint32_t offset, std::uint32_t size) const;
    // Whether the fragment at `offset` is linked consistently with its neighbours in memory.
    bool linked_in_memory(std::uint32_t offset) const;
    void take_from_bin(std::uint32_t offset, std::uint32_t size);
    void put_in_bin(std::uint32_t offset, std::uint32_t size);
    void note_request(std::uint32_t size, bool refused);

    std::uint8_t* base_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint64_t ignored_frees_ = 0;
};

} // namespace vexil::mods
