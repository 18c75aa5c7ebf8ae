// The mod heap's allocator on plain host buffers: fragment sizes, set-up, merging, counters, and
// sequences of random and hostile operations checked against every layout invariant.
#include "mods/heap_arena.h"
#include "tests/mods/heap_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace heap_arena_test {

namespace L = vexil::mods::heap_layout;
using vexil::mods::HeapArena;

// A 16-byte aligned region with guard bytes on both sides that no operation may touch.
class Region {
public:
    // Both the guards and the region itself start as 0xA5, so a test can also tell whether the
    // region was written to by looking for that byte.
    explicit Region(std::size_t size) : bytes_(size + 2 * guard, 0xA5) {}
    std::uint8_t* data() { return bytes_.data() + guard; }
    bool guards_intact() const {
        // One index covers both guards: i counts forward from the first byte and backward from the
        // last, so 256 rounds check 512 bytes.
        for (std::size_t i = 0; i < guard; ++i) {
            if (bytes_[i] != 0xA5 || bytes_[bytes_.size() - 1 - i] != 0xA5) return false;
        }
        return true;
    }

private:
    // As a multiple of 16, this keeps data() at the same 16-byte alignment as the vector's
    // storage, which setup() requires of its region.
    static constexpr std::size_t guard = 256;
    alignas(16) std::vector<std::uint8_t> bytes_;
};

// Offsets count from the heap's base, so the same helper reads the heap's own fields and, with a
// fragment's offset added, the fields of that fragment.
std::uint32_t word(const HeapArena& heap, std::uint32_t offset) {
    return mod_test::HeapChecker(heap).word(offset);
}

// A block starts 16 bytes after its fragment, so stepping back 16 from the block's offset gives
// the fragment and L::size then picks the field. The block must come from this heap, or the
// subtraction gives a meaningless offset.
std::uint32_t fragment_size(const HeapArena& heap, const std::uint8_t* block) {
    return word(heap, static_cast<std::uint32_t>(block - heap.base()) - 16 + L::size);
}

// This counter is 64 bits wide, so word() would return just half of it.
std::uint64_t failed_requests(const HeapArena& heap) {
    std::uint64_t failed;
    std::memcpy(&failed, heap.base() + L::failed_requests, sizeof failed);
    return failed;
}

TEST(HeapArena, RequestsTakeThePowerOfTwoFragmentThatHoldsThemAndTheirHeader) {
    Region region(1 << 16);
    HeapArena heap;
    ASSERT_TRUE(heap.setup(region.data(), 1 << 16));
    // The fragment is the request plus 16 header bytes, rounded up to a power of two. The pairs
    // sit on each side of a boundary: 48 + 16 = 64 fits a 64-byte fragment exactly, while 49 + 16
    // = 65 needs 128.
    const struct {
        std::uint32_t request, fragment;
    } cases[] = {{1, 32}, {16, 32}, {17, 64}, {48, 64}, {49, 128}, {112, 128}, {113, 256}, {1000, 1024}};
    for (const auto& c : cases) {
        std::uint8_t* block = heap.alloc(c.request);
        ASSERT_NE(block, nullptr) << c.request;
        EXPECT_EQ(fragment_size(heap, block), c.fragment) << c.request;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        heap.free(block);
        EXPECT_EQ(mod_test::HeapChecker(heap).check(), "");
    }
    // The request peak counts the bytes asked for, while the allocated peak counts whole
    // fragments. Each block is freed before the next request, so the peak is the largest single
    // fragment, 1024, and not a sum.
    EXPECT_EQ(word(heap, L::peak_request), 1000u);
    EXPECT_EQ(word(heap, L::peak_allocated), 1024u);
    EXPECT_EQ(word(heap, L::allocated), 0u);
}

TEST(HeapArena, SetUpLaysOneFreeFragmentOverTheCapacity) {
    Region region(4096);
    HeapArena heap;
    ASSERT_TRUE(heap.setup(region.data(), 4096));
    // The heap's own fields take the first 160 bytes, which leaves 4096 - 160 = 3936, already a
    // multiple of 32.
    EXPECT_EQ(heap.capacity(), 3936u);
    EXPECT_EQ(word(heap, L::capacity), 3936u);
    // Bins go by powers of two of 32-byte units: 3936 / 32 = 123, which lies between 64 and 127,
    // hence bin 6. The word at 6 * 4 is that bin's first fragment, at offset 160.
    EXPECT_EQ(word(heap, L::nonempty_bins), 1u << 6);
    EXPECT_EQ(word(heap, 6 * 4), 160u);
    EXPECT_EQ(word(heap, 160 + L::size), 3936u);
    EXPECT_EQ(mod_test::HeapChecker(heap).check(), "");

    Region odd(300);
    // 250 - 160 leaves 90 bytes, and the capacity is rounded down to a multiple of 32, giving 64.
    // The same HeapArena object is set up a second time here, on another region.
    EXPECT_TRUE(heap.setup(odd.data(), 250)) << "room for one 64-byte fragment";
    EXPECT_EQ(heap.capacity(), 64u);
}

TEST(HeapArena, RefusedSetUpRefusesEveryRequestWithoutTouchingMemory) {
    Region region(512);
    HeapArena heap;
    // 191 bytes leave 31 after the 160-byte header, one short of the smallest fragment.
    EXPECT_FALSE(heap.setup(region.data(), 191));
    EXPECT_FALSE(heap.setup(region.data() + 8, 400)) << "not 16-byte aligned";
    EXPECT_FALSE(heap.setup(nullptr, 400));
    EXPECT_EQ(heap.alloc(16), nullptr);
    // Offset 176 is where the first block would lie had set-up succeeded (160 + 16), so this
    // address looks plausible but still has to be counted as ignored.
    heap.free(region.data() + 176);
    EXPECT_EQ(heap.ignored_frees(), 1u);
    for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(region.data()[i], 0xA5) << i;
    EXPECT_TRUE(region.guards_intact());
}

TEST(HeapArena, FreedNeighboursMergeBackIntoOneFragment) {
    Region region(4096);
    HeapArena heap;
    ASSERT_TRUE(heap.setup(region.data(), 4096));
    std::uint8_t* first = heap.alloc(16);
    std::uint8_t* middle = heap.alloc(16);
    std::uint8_t* third = heap.alloc(16);
    ASSERT_NE(third, nullptr);
    // Each 16-byte request takes a 32-byte fragment, and successive requests are cut from the
    // front of the same free fragment, so the blocks lie 32 bytes apart.
    EXPECT_EQ(middle - first, 32);
    EXPECT_EQ(third - middle, 32);

    // Middle has used fragments on both sides and cannot merge yet. Freeing first then has to join
    // it with the free fragment after it, giving 32 + 32 = 64 at offset 160.
    heap.free(middle);
    heap.free(first);
    EXPECT_EQ(mod_test::HeapChecker(heap).check(), "");
    EXPECT_EQ(word(heap, 160 + L::size), 64u) << "first and middle merged where first was";
    EXPECT_EQ(word(heap, 160 + L::used), 0u);
    EXPECT_EQ(word(heap, 1 * 4), 160u) << "in the 64-byte bin";

    // Third now has free fragments on both sides, so one call must join three pieces: 64 + 32 +
    // 3840 = 3936.
    heap.free(third);
    EXPECT_EQ(mod_test::HeapChecker(heap).check(), "");
    EXPECT_EQ(word(heap, 160 + L::size), 3936u);
    EXPECT_EQ(word(heap, 160 + L::next), 0u);
    EXPECT_EQ(word(heap, L::allocated), 0u);
    EXPECT_EQ(word(heap, L::peak_allocated), 96u);
}

TEST(HeapArena, TheWholeCapacityCanBeTakenButNotOneByteMore) {
    Region region(160 + 4096);
    HeapArena heap;
    ASSERT_TRUE(heap.setup(region.data(), 160 + 4096));
    ASSERT_EQ(heap.capacity(), 4096u);
    // 4081 + 16 = 4097 is one byte over the capacity. The refused request still raises the request
    // peak and the failure count.
    EXPECT_EQ(heap.alloc(4081), nullptr);
    EXPECT_EQ(failed_requests(heap), 1u);
    EXPECT_EQ(word(heap, L::peak_request), 4081u);
    // 4080 + 16 = 4096 uses the whole capacity with no remainder to put in a bin, so the bin mask
    // drops to zero.
    std::uint8_t* all = heap.alloc(4080);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(word(heap, L::nonempty_bins), 0u);
    EXPECT_EQ(heap.alloc(1), nullptr) << "nothing left";
    EXPECT_EQ(failed_requests(heap), 2u);
    EXPECT_EQ(heap.alloc(0), nullptr);
    EXPECT_EQ(failed_requests(heap), 2u) << "a request of nothing is not counted";
    // Adding the 16-byte header to this size in 32 bits would wrap round to 15, which would look
    // like a tiny request, so it must be refused before or despite that sum.
    EXPECT_EQ(heap.alloc(0xFFFF'FFFFu), nullptr);
    EXPECT_EQ(word(heap, L::peak_request), 0xFFFF'FFFFu);
    heap.free(all);
    EXPECT_EQ(mod_test::HeapChecker(heap).check(), "");
}

TEST(HeapArena, RandomAllocationsAndFreesKeepEveryInvariant) {
    constexpr std::size_t size = 1 << 20;
    Region region(size);
    HeapArena heap;
    ASSERT_TRUE(heap.setup(region.data(), size));
    std::mt19937 random(73);
    struct Live {
        std::uint8_t* block;
        std::uint32_t size;
        std::uint8_t mark;
    };
    std::vector<Live> live;
    for (int step = 0; step < 4000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            // About one request in eight may reach 60000 bytes and the rest stay at 600 or less,
            // which mixes large splits with many small neighbours.
            const std::uint32_t request = 1 + random() % (random() % 8 == 0 ? 60000 : 600);
            // A null result is allowed here, since the heap may be too full or too fragmented for
            // the request; the step then does nothing.
            if (std::uint8_t* block = heap.alloc(request)) {
                // Blocks never overlap: each holds its own mark, checked when it is freed.
                const auto mark = static_cast<std::uint8_t>(step);
                std::memset(block, mark, request);
                live.push_back({block, request, mark});
            }
        } else {
            const std::size_t pick = random() % live.size();
            // The entry is copied out because its slot is overwritten by the last element below.
            // That swap removes it without shifting the others, as the order of live blocks does
            // not matter.
            const Live entry = live[pick];
            for (std::uint32_t i = 0; i < entry.size; ++i) ASSERT_EQ(entry.block[i], entry.mark);
            heap.free(entry.block);
            live[pick] = live.back();
            live.pop_back();
        }
        if (step % 50 == 0) {
            ASSERT_EQ(mod_test::HeapChecker(heap).check(), "") << "step " << step;
        }
    }
    // With every block returned, merging must bring the heap back to a single free fragment,
    // whatever order the blocks were freed in.
    for (const auto& entry : live) heap.free(entry.block);
    mod_test::HeapSnapshot snapshot;
    ASSERT_EQ(mod_test::HeapChecker(heap).check(&snapshot), "");
    EXPECT_EQ(snapshot.used_fragments, 0u);
    EXPECT_EQ(snapshot.free_fragments, 1u);
    EXPECT_EQ(heap.ignored_frees(), 0u);
    EXPECT_TRUE(region.guards_intact());
}

TEST(HeapArena, BadFreesAreIgnoredAndNeverDamageTheHeap) {
    constexpr std::size_t size = 1 << 16;
    Region region(size);
    HeapArena heap;
    ASSERT_TRUE(heap.setup(region.data(), size));
    std::mt19937 random(7373);
    std::vector<std::uint8_t*> live;
    std::vector<std::uint8_t*> freed;
    // Counts each free that the heap must ignore, to be compared with ignored_frees() at the end.
    // A free wrongly accepted, or a valid one wrongly ignored, makes the two differ.
    std::uint64_t bad = 0;
    for (int step = 0; step < 20000; ++step) {
        switch (random() % 6) {
        case 0:
        case 1:
            if (std::uint8_t* block = heap.alloc(1 + random() % 300)) live.push_back(block);
            break;
        case 2:
            if (!live.empty()) {
                const std::size_t pick = random() % live.size();
                heap.free(live[pick]);
                freed.push_back(live[pick]);
                live[pick] = live.back();
                live.pop_back();
            }
            break;
        case 3: // a second free of a block already returned (and maybe merged away)
            if (!freed.empty()) {
                std::uint8_t* block = freed[random() % freed.size()];
                // The allocator may have handed the same address out again since. Freeing it would
                // then be valid and would release a block that live still lists.
                const bool reused = std::find(live.begin(), live.end(), block) != live.end();
                if (!reused) {
                    heap.free(block);
                    ++bad;
                }
            }
            break;
        case 4: { // anywhere in or around the region
            // The offset runs from -256 to size + 255, so the address stays within the region and
            // its guards. The cast to a signed type comes before the subtraction so that the
            // result can be negative.
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(random() % (size + 512)) - 256;
            std::uint8_t* address = region.data() + at;
            if (std::find(live.begin(), live.end(), address) == live.end()) {
                heap.free(address);
                ++bad;
            }
            break;
        }
        default: // inside a block in use
            if (!live.empty()) {
                // The step is 16 to 64 bytes, so the address keeps its 16-byte alignment and can
                // pass a check on alignment alone. Small blocks end sooner: 32 bytes past a block
                // in a 32-byte fragment is the next fragment's block, which may be in use, hence
                // the search below.
                std::uint8_t* inside = live[random() % live.size()] + 16 * (1 + random() % 4);
                if (std::find(live.begin(), live.end(), inside) == live.end()) {
                    heap.free(inside);
                    ++bad;
                }
            }
            break;
        }
        ASSERT_EQ(mod_test::HeapChecker(heap).check(), "") << "step " << step;
    }
    EXPECT_EQ(heap.ignored_frees(), bad);
    EXPECT_TRUE(region.guards_intact());
}

// HeapChecker is not used here, because the stray writes break the layout on purpose. What must
// still hold is that returned blocks start inside the heap and the guard bytes stay as they were.
TEST(HeapArena, HeadersWrittenOverByModCodeNeverSteerAccessesOutsideTheHeap) {
    constexpr std::size_t size = 1 << 14;
    std::mt19937 random(1373);
    for (int round = 0; round < 200; ++round) {
        Region region(size);
        HeapArena heap;
        ASSERT_TRUE(heap.setup(region.data(), size));
        std::vector<std::uint8_t*> live;
        for (int step = 0; step < 300; ++step) {
            if (step % 10 == 5) {
                // A stray write of a random word anywhere in the heap, the header included.
                const std::uint32_t at = static_cast<std::uint32_t>(random() % (size / 4)) * 4;
                // Half the values span the full 32 bits and half are below the region size. The
                // latter resemble real offsets and sizes, so they get past simple range checks
                // more often.
                const std::uint32_t value = random() % 2 == 0 ? static_cast<std::uint32_t>(random())
                                                              : static_cast<std::uint32_t>(random() % size);
                std::memcpy(region.data() + at, &value, sizeof value);
            } else if (random() % 2 == 0 || live.empty()) {
                if (std::uint8_t* block = heap.alloc(1 + random() % 500)) {
                    // The lowest block follows the 160-byte header and one 16-byte fragment
                    // header. The highest belongs to a 32-byte fragment at the very end, so it
                    // starts 16 bytes before the end.
                    ASSERT_GE(block, region.data() + 176);
                    ASSERT_LE(block, region.data() + size - 16);
                    live.push_back(block);
                }
            } else {
                const std::size_t pick = random() % live.size();
                // The heap may ignore this free if the fragment's header was overwritten. The
                // block leaves the list either way, so it is not freed twice by this loop.
                heap.free(live[pick]);
                live[pick] = live.back();
                live.pop_back();
            }
        }
        ASSERT_TRUE(region.guards_intact()) << "round " << round;
    }
}

} // namespace heap_arena_test
