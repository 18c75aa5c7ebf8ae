// Reads a mod heap's bytes back and checks every invariant of its layout: the fragments tile the
// capacity in memory order with consistent links, no two free fragments touch, fragments in use have
// power-of-two sizes and 16-byte aligned blocks, the bins hold exactly the free fragments in their
// size classes, the bin mask matches the bins and the counters match what is in use.
#pragma once

#include "mods/heap_arena.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace mod_test {

// Totals that HeapChecker::check() fills in after every invariant has held; when a check fails,
// the caller's values stay as they were.
struct HeapSnapshot {
    std::uint32_t used_fragments = 0;
    std::uint32_t free_fragments = 0;
    std::uint32_t allocated = 0;
    std::uint64_t failed_requests = 0;
};

class HeapChecker {
public:
    // Keeps a reference and copies nothing, so the arena must outlive the checker, and each call
    // reads the heap's current bytes.
    explicit HeapChecker(const vexil::mods::HeapArena& heap) : heap_(heap) {}

    // Copies the bytes out instead of casting the pointer, which avoids alignment and aliasing
    // trouble. The offset is not checked, so callers must keep it inside the heap.
    std::uint32_t word(std::uint32_t offset) const {
        std::uint32_t value;
        std::memcpy(&value, heap_.base() + offset, sizeof value);
        return value;
    }

    // Empty when the heap is sound, else what is wrong.
    std::string check(HeapSnapshot* snapshot = nullptr) const {
        namespace L = vexil::mods::heap_layout;
        const std::uint32_t capacity = heap_.capacity();
        if (word(L::capacity) != capacity) return "capacity field changed";
        const std::uint32_t end = L::header_size + capacity;
        std::set<std::uint32_t> free_in_memory;
        std::uint32_t used_sum = 0, used_count = 0, total = 0, prev = 0;
        bool prev_free = false;
        // Offset 0 lies in the heap's own header and can't be a fragment, so it serves as the end
        // mark in links.
        for (std::uint32_t offset = L::header_size; offset != 0;) {
            // Checked before any field of the fragment is read, so a broken link is reported and
            // not followed. It also keeps end - offset below from wrapping.
            if (offset % 32 != 0 || offset >= end) return "fragment offset " + std::to_string(offset);
            const std::uint32_t size = word(offset + L::size);
            if (size < 32 || size % 32 != 0 || size > end - offset)
                return "fragment size " + std::to_string(size);
            if (word(offset + L::prev) != prev) return "prev link at " + std::to_string(offset);
            // Just the low byte of the word is the flag; the other three bytes may hold anything.
            const bool used = (word(offset + L::used) & 0xFF) == 1;
            if (used) {
                if (!std::has_single_bit(size)) return "used size not a power of two";
                if (reinterpret_cast<std::uintptr_t>(heap_.base() + offset + 16) % 16 != 0)
                    return "block alignment";
                used_sum += size;
                ++used_count;
            } else {
                if (prev_free) return "two free fragments touch at " + std::to_string(offset);
                free_in_memory.insert(offset);
            }
            prev_free = !used;
            total += size;
            const std::uint32_t next = word(offset + L::next);
            // A link must lead exactly to the end of this fragment, so the walk moves forward each
            // time and cannot loop.
            if (next != 0 && next != offset + size) return "next link at " + std::to_string(offset);
            if (next == 0 && offset + size != end) return "last fragment ends early";
            prev = offset;
            offset = next;
        }
        if (total != capacity) return "sizes sum to " + std::to_string(total);
        if (word(L::allocated) != used_sum) return "allocated counter";
        // The peak may exceed what is in use now, but it can't be below it or above the capacity.
        if (word(L::peak_allocated) < used_sum || word(L::peak_allocated) > capacity) return "peak counter";
        std::set<std::uint32_t> free_in_bins;
        const std::uint32_t mask = word(L::nonempty_bins);
        for (std::uint32_t bin = 0; bin < L::bin_count; ++bin) {
            const std::uint32_t first = word(bin * 4);
            // Bit and list head must agree both ways: a set bit needs a first fragment, and a
            // clear bit needs an empty list.
            if (((mask >> bin) & 1u) != (first != 0 ? 1u : 0u)) return "bin mask bit " + std::to_string(bin);
            std::uint32_t back = 0;
            for (std::uint32_t offset = first; offset != 0; offset = word(offset + L::next_free)) {
                // Membership is tested before the fragment's fields are read. The insert fails on
                // a repeat, which catches a fragment listed in two bins and also ends a circular
                // list.
                if (!free_in_memory.contains(offset) || !free_in_bins.insert(offset).second) {
                    return "bin " + std::to_string(bin) + " lists " + std::to_string(offset);
                }
                const std::uint32_t size = word(offset + L::size);
                // The bin is the base-2 logarithm of the size in 32-byte units, rounded down: 32
                // gives bin 0, 64 and 96 give bin 1, and 3936 gives 123 units and bin 6.
                if (static_cast<std::uint32_t>(std::bit_width(size / 32)) - 1 != bin)
                    return "fragment in wrong bin";
                if (word(offset + L::prev_free) != back) return "prev_free link";
                back = offset;
            }
        }
        // Each binned offset was already found in memory order, so a difference here can only mean
        // that a free fragment is missing from the bins.
        if (free_in_bins != free_in_memory) return "a free fragment is in no bin";
        if (snapshot != nullptr) {
            snapshot->used_fragments = used_count;
            snapshot->free_fragments = static_cast<std::uint32_t>(free_in_memory.size());
            snapshot->allocated = used_sum;
            std::memcpy(&snapshot->failed_requests, heap_.base() + L::failed_requests, 8);
        }
        return {};
    }

private:
    const vexil::mods::HeapArena& heap_;
};

} // namespace mod_test
