/*
 * Hands out power-of-two fragments of one memory region and merges them again when they are freed.
 * Fragments form a chain in address order through next and prev; the free ones are also filed in
 * bins by size, and a bitmap of non-empty bins lets alloc pick one without searching. alloc splits
 * off what it does not need and files the rest, while free joins a block with its free neighbours
 * and files the result. Offset 0 lies in the header, so it serves as the end mark in both kinds of
 * list.
 */
#include "mods/heap_arena.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vexil::mods {

using namespace heap_layout;

namespace {

// Bin b holds sizes from 32 * 2^b up to just below twice that: 32 goes to bin 0, 96 to bin 1 and
// 832 to bin 4. Sizes must be at least min_fragment, or the subtraction wraps.
std::uint32_t bin_of(std::uint32_t size) {
    return static_cast<std::uint32_t>(std::bit_width(size / min_fragment)) - 1;
}

} // namespace

// The last fragment has next 0 and must end exactly where the region does. size_fits has to pass
// first, so that offset + size cannot wrap.
bool HeapArena::next_linked(std::uint32_t offset, std::uint32_t size) const {
    const std::uint32_t next = read32(offset + heap_layout::next);
    return next == 0 ? offset + size == end() : next == offset + size && fragment_at(next);
}

// Both neighbours must point back at this fragment, and only the one right after the header may
// have no predecessor. The previous fragment's size must equal the distance between the two, which
// lets free merge backwards without testing that size again.
bool HeapArena::linked_in_memory(std::uint32_t offset) const {
    const std::uint32_t size = read32(offset + heap_layout::size);
    if (!size_fits(offset, size) || !next_linked(offset, size)) return false;
    const std::uint32_t next = read32(offset + heap_layout::next);
    if (next != 0 && read32(next + heap_layout::prev) != offset) return false;
    const std::uint32_t prev = read32(offset + heap_layout::prev);
    if (prev == 0) return offset == header_size;
    return fragment_at(prev) && prev < offset && read32(prev + heap_layout::next) == offset &&
           read32(prev + heap_layout::size) == offset - prev;
}

bool HeapArena::setup(std::uint8_t* base, std::uint64_t size) {
    // Cleared first, so a refused set-up also ends the use of an earlier region.
    base_ = nullptr;
    capacity_ = 0;
    if (base == nullptr || reinterpret_cast<std::uintptr_t>(base) % 16 != 0 || size < smallest_region) {
        return false;
    }
    base_ = base;
    const std::uint64_t room = std::min<std::uint64_t>(size - header_size, largest_capacity);
    // Rounded down to whole fragments: a region of 1000 bytes leaves 840 after the header, of
    // which 832 are used. Bounds checks rely on this member, not on the copy in the header, which
    // mod code can overwrite.
    capacity_ = static_cast<std::uint32_t>(room / min_fragment * min_fragment);
    std::memset(base_, 0, header_size);
    write32(heap_layout::capacity, capacity_);
    write32(header_size + heap_layout::next, 0);
    write32(header_size + heap_layout::prev, 0);
    write32(header_size + heap_layout::size, capacity_);
    write32(header_size + heap_layout::used, 0);
    put_in_bin(header_size, capacity_);
    return true;
}

// Unlinks a free fragment from its bin. The size must be the one it was filed under, since the bin
// is worked out from it. A fragment without a predecessor is the bin's first, so the bin's head
// moves on, and the bitmap bit goes once the bin is empty.
void HeapArena::take_from_bin(std::uint32_t offset, std::uint32_t size) {
    const std::uint32_t bin = bin_of(size);
    std::uint32_t next_free = read32(offset + heap_layout::next_free);
    std::uint32_t prev_free = read32(offset + heap_layout::prev_free);
    // A link that points nowhere sensible is cut rather than followed.
    if (next_free != 0 && !fragment_at(next_free)) next_free = 0;
    if (prev_free != 0 && !fragment_at(prev_free)) prev_free = 0;
    if (prev_free != 0) {
        write32(prev_free + heap_layout::next_free, next_free);
    } else {
        write32(bin * 4, next_free);
        if (next_free == 0)
            write32(heap_layout::nonempty_bins, read32(heap_layout::nonempty_bins) & ~(1u << bin));
    }
    if (next_free != 0) write32(next_free + heap_layout::prev_free, prev_free);
}

void HeapArena::put_in_bin(std::uint32_t offset, std::uint32_t size) {
    const std::uint32_t bin = bin_of(size);
    std::uint32_t first = read32(bin * 4);
    if (first != 0 && !fragment_at(first)) first = 0;
    // The free-list links occupy the first eight bytes after the fragment header, which belong to
    // the user while the block is allocated.
    write32(offset + heap_layout::next_free, first);
    write32(offset + heap_layout::prev_free, 0);
    if (first != 0) write32(first + heap_layout::prev_free, offset);
    write32(bin * 4, offset);
    write32(heap_layout::nonempty_bins, read32(heap_layout::nonempty_bins) | (1u << bin));
}

// The peak records sizes as asked for, before rounding, and includes refused requests. A request
// for 0 bytes is refused but not counted as failed.
void HeapArena::note_request(std::uint32_t size, bool refused) {
    if (size > read32(heap_layout::peak_request)) write32(heap_layout::peak_request, size);
    if (refused && size != 0) {
        std::uint64_t failed;
        std::memcpy(&failed, base_ + heap_layout::failed_requests, sizeof failed);
        ++failed;
        std::memcpy(base_ + heap_layout::failed_requests, &failed, sizeof failed);
    }
}

std::uint8_t* HeapArena::alloc(std::uint32_t size) {
    if (base_ == nullptr) return nullptr;
    // The upper limit also keeps size + fragment_header within 2^31, the largest value
    // std::bit_ceil can return here.
    if (size == 0 || size > capacity_ - fragment_header) {
        note_request(size, true);
        return nullptr;
    }
    // The 16-byte header is part of the fragment, so a request for 100 bytes needs 116 and takes
    // 128.
    const std::uint32_t wanted = std::max(min_fragment, std::bit_ceil(size + fragment_header));
    const std::uint32_t wanted_bin = bin_of(wanted);
    // Every size in bin wanted_bin or above is at least `wanted`, so whichever bin remains after
    // masking has a large enough fragment; the lowest one is used.
    const std::uint32_t candidates = read32(heap_layout::nonempty_bins) & (~0u << wanted_bin);
    if (candidates == 0) {
        note_request(size, true);
        return nullptr;
    }
    const std::uint32_t bin = static_cast<std::uint32_t>(std::countr_zero(candidates));
    const std::uint32_t offset = read32(bin * 4);
    // The bin's first fragment must be a free fragment of that bin whose end is where its successor
    // starts, since a split writes there.
    if (!fragment_at(offset) || read32(offset + heap_layout::used) != 0) {
        note_request(size, true);
        return nullptr;
    }
    const std::uint32_t fragment_size = read32(offset + heap_layout::size);
    if (!size_fits(offset, fragment_size) || bin_of(fragment_size) != bin ||
        !next_linked(offset, fragment_size)) {
        note_request(size, true);
        return nullptr;
    }
    take_from_bin(offset, fragment_size);
    // Both sizes are multiples of 32, so the leftover is either 0 or a valid fragment. With 832
    // free at offset 160 and 128 wanted, the rest starts at 288 with 704 bytes.
    const std::uint32_t leftover = fragment_size - wanted;
    if (leftover >= min_fragment) {
        const std::uint32_t rest = offset + wanted;
        const std::uint32_t old_next = read32(offset + heap_layout::next);
        write32(rest + heap_layout::next, old_next);
        write32(rest + heap_layout::prev, offset);
        write32(rest + heap_layout::size, leftover);
        write32(rest + heap_layout::used, 0);
        if (old_next != 0) write32(old_next + heap_layout::prev, rest);
        write32(offset + heap_layout::next, rest);
        put_in_bin(rest, leftover);
    }
    write32(offset + heap_layout::size, wanted);
    write32(offset + heap_layout::used, 1);
    const std::uint32_t allocated = read32(heap_layout::allocated) + wanted;
    write32(heap_layout::allocated, allocated);
    if (allocated > read32(heap_layout::peak_allocated)) write32(heap_layout::peak_allocated, allocated);
    note_request(size, false);
    return base_ + offset + fragment_header;
}

void HeapArena::free(std::uint8_t* block) {
    if (block == nullptr) return;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base_);
    // The upper bound also ensures that the offset fits 32 bits before it is narrowed below.
    if (base_ == nullptr || address < start + fragment_header || address - start - fragment_header > end()) {
        ++ignored_frees_;
        return;
    }
    const auto offset = static_cast<std::uint32_t>(address - start - fragment_header);
    // alloc hands out only power-of-two sizes, so any other size means the header was altered.
    if (!fragment_at(offset) || read32(offset + heap_layout::used) != 1 || !linked_in_memory(offset) ||
        !std::has_single_bit(read32(offset + heap_layout::size))) {
        ++ignored_frees_;
        return;
    }
    const std::uint32_t prev = read32(offset + heap_layout::prev);
    const std::uint32_t next = read32(offset + heap_layout::next);
    // The fragment's own links vouch for the previous fragment's size; the next one is merged only when
    // its size and its own successor check out, since the merge links to that successor.
    const bool prev_free = prev != 0 && read32(prev + heap_layout::used) == 0;
    const bool next_free = next != 0 && read32(next + heap_layout::used) == 0 &&
                           size_fits(next, read32(next + heap_layout::size)) &&
                           next_linked(next, read32(next + heap_layout::size));

    std::uint32_t size = read32(offset + heap_layout::size);
    write32(offset + heap_layout::used, 0);
    write32(heap_layout::allocated, read32(heap_layout::allocated) - size);

    std::uint32_t merged = offset;
    if (prev_free) {
        const std::uint32_t prev_size = read32(prev + heap_layout::size);
        // Must come before the size grows: a 64-byte fragment is filed in bin 1, but merged with
        // 128 bytes it belongs in bin 2.
        take_from_bin(prev, prev_size);
        // A size of 0 fails size_fits, so a header swallowed by a merge can no longer pass for a
        // fragment.
        write32(offset + heap_layout::size, 0);
        size += prev_size;
        merged = prev;
    }
    std::uint32_t after = next;
    if (next_free) {
        const std::uint32_t next_size = read32(next + heap_layout::size);
        take_from_bin(next, next_size);
        write32(next + heap_layout::size, 0);
        size += next_size;
        after = read32(next + heap_layout::next);
    }
    write32(merged + heap_layout::size, size);
    write32(merged + heap_layout::next, after);
    if (after != 0) write32(after + heap_layout::prev, merged);
    put_in_bin(merged, size);
}

} // namespace vexil::mods
