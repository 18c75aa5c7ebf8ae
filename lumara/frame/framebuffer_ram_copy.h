// Moving framebuffer bytes between guest memory and the renderer's CPU-side copies: the 32-bit word
// byte swap (guest memory keeps the console's big-endian words in host order), the write of read-back
// bytes into guest memory, and the store of framebuffer bytes taken at the start of a display list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Lumara {

// Reverses the bytes of each of `words` 32-bit words from src into dst (they may be the same).
void swapWords32(uint32_t* dst, const uint32_t* src, size_t words);
// The same, one word at a time: the reference the vector form is held to.
void swapWords32Scalar(uint32_t* dst, const uint32_t* src, size_t words);

// How many of `size` bytes at RDRAM offset `address` lie inside [0, rdramSize); when some do not,
// logs one line naming what was cut short.
uint32_t clampToRDRAM(uint32_t address, uint32_t size, uint32_t rdramSize, const char* what);

// Writes `size` console-order bytes read back from the GPU into guest memory at RDRAM offset
// `address`. Every byte lands at its offset XOR 3 within its word, so whole words come out swapped and
// a short tail merges into the word that was there. The range is clamped to [0, rdramSize): what
// falls outside is skipped with one log line. Answers the bytes written.
uint32_t readbackToRAM(uint8_t* rdram, uint32_t rdramSize, uint32_t address, const uint8_t* bytes,
                       uint32_t size);

// Copies of framebuffer bytes taken at the start of a display list, found later by framebuffer-pair
// index so that GPU work sees guest memory as it was when that pair ran.
class RAMSnapshotStore {
public:
    struct Entry {
        uint32_t index = 0;   // framebuffer-pair index when the snapshot was taken
        uint32_t address = 0; // RDRAM offset of the first byte
        uint32_t offset = 0;  // into the byte store
        uint32_t size = 0;
    };

    // Forgets every snapshot; the storage is kept.
    void reset();
    void store(uint32_t index, uint32_t address, const uint8_t* source, uint32_t size);
    // The last snapshot of the address whose index is not above the given one.
    std::optional<Entry> find(uint32_t index, uint32_t address) const;
    const uint8_t* data(const Entry& entry) const { return bytes_.data() + entry.offset; }

private:
    uint32_t used_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<Entry> entries_;
};

} // namespace Lumara
