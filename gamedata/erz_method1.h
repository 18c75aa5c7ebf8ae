// Method-1 pieces of the chunk decoder: its bit reader and its code tables.
#pragma once

#include "gamedata/erz_detail.h"

#include <algorithm>
#include <array>

namespace zanth::erz {

constexpr uint32_t low_mask(unsigned bits) {
    return (uint32_t{1} << bits) - 1;
}

// A canonical Huffman code's bits in the order the stream holds them, least significant first.
constexpr uint32_t reverse_bits(uint32_t code, unsigned length) {
    uint32_t reversed = 0;
    for (unsigned k = 0; k < length; ++k)
        if (code & (uint32_t{1} << k)) reversed |= uint32_t{1} << (length - 1 - k);
    return reversed;
}

// The decoder's own guard: a stream may overshoot the unpacked size inside its last
// chunk, but a damaged one must not grow the output without bound.
constexpr size_t method1_runaway_margin = 65536;

inline void check_room(const std::vector<uint8_t>& out, size_t adding, size_t limit) {
    if (adding > limit - std::min(limit, out.size())) throw DecodeError("runaway method-1 stream");
}

// Holds the unread bits of the current word with the next word preloaded above them.
class Method1Reader {
public:
    Method1Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {
        buffer_ = (byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24) >> 2;
    }

    uint32_t read(unsigned n) {
        uint32_t value = buffer_ & low_mask(n);
        skip(n);
        return value;
    }

    // Reads up to 32 bits in pieces the word buffer can serve; the first piece holds
    // the low bits.
    uint32_t read_wide(unsigned n) {
        if (n <= 16) return read(n);
        uint32_t low = read(16);
        return low | read(n - 16) << 16;
    }

    void skip(unsigned n) {
        if (count_ >= n) {
            buffer_ >>= n;
            count_ -= n;
            return;
        }
        buffer_ >>= count_;
        pos_ += 2;
        buffer_ |= word(pos_) << 16;
        buffer_ >>= n - count_;
        count_ += 16 - n;
    }

    uint32_t peek() const { return buffer_; }

    // Appends m literal bytes that sit where the preloaded word was, then preloads
    // the word after them.
    void copy_literals(size_t m, std::vector<uint8_t>& out, size_t limit) {
        if (pos_ > size_ || m > size_ - pos_) throw DecodeError("literal run past end of input");
        check_room(out, m, limit);
        out.insert(out.end(), data_ + pos_, data_ + pos_ + m);
        pos_ += m;
        buffer_ = (buffer_ & low_mask(count_)) | word(pos_) << count_;
    }

private:
    uint32_t byte(size_t at) const { return at < size_ ? data_[at] : 0; }
    uint32_t word(size_t at) const { return byte(at) | byte(at + 1) << 8; }

    const uint8_t* data_;
    size_t size_;
    uint32_t buffer_ = 0;
    unsigned count_ = 14;
    size_t pos_ = 2;
};

// Method-1 code table: the canonical codes (bit-reversed, as they come off the
// stream) and a 512-entry lookup for codes of up to 9 bits.
struct HuffmanTable {
    struct Code {
        uint32_t mask;
        uint32_t code;
        uint32_t length;
        uint32_t symbol;
    };
    std::vector<Code> codes;
    std::array<uint16_t, 512> lookup;

    HuffmanTable() { lookup.fill(0xFFFF); }

    // The next value: a symbol below 2 is the value itself, a higher one gives its top
    // bit and the count of extra bits that follow.
    uint32_t decode(Method1Reader& in) const;
};

// Reads a table; a count of 0 keeps the previous chunk's table.
void read_table(Method1Reader& in, HuffmanTable& table);

} // namespace zanth::erz
