// Method 1 of the chunk decoder: Huffman-coded literal runs and back references,
// read as 16-bit little-endian words with the literal bytes stored between them.
#include "firstrun/erz_detail.h"

#include <algorithm>

namespace zanth::erz {

namespace {

constexpr uint32_t low_mask(unsigned bits) {
    return (uint32_t{1} << bits) - 1;
}

// The decoder's own guard: a stream may overshoot the unpacked size inside its last
// chunk, but a damaged one must not grow the output without bound.
constexpr size_t runaway_margin = 65536;

void check_room(const std::vector<uint8_t>& out, size_t adding, size_t limit) {
    if (adding > limit - std::min(limit, out.size())) throw DecodeError("runaway method-1 stream");
}

// Holds the unread bits of the current word with the next word preloaded above them.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {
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

uint32_t reverse_bits(uint32_t code, unsigned length) {
    uint32_t reversed = 0;
    for (unsigned k = 0; k < length; ++k)
        if (code & (uint32_t{1} << k)) reversed |= uint32_t{1} << (length - 1 - k);
    return reversed;
}

// A count of 0 keeps the previous chunk's table.
void read_table(BitReader& in, HuffmanTable& table) {
    unsigned n = in.read(5);
    if (n == 0) return;
    std::array<unsigned, 31> lengths{};
    for (unsigned i = 0; i < n; ++i) lengths[i] = in.read(4);

    table.codes.clear();
    uint32_t code = 0;
    for (unsigned length = 1; length <= 16; ++length) {
        for (unsigned i = 0; i < n; ++i) {
            if (lengths[i] != length) continue;
            table.codes.push_back({low_mask(length), reverse_bits(code, length), length, i});
            ++code;
        }
        code <<= 1;
    }

    table.lookup.fill(0xFFFF);
    for (auto it = table.codes.rbegin(); it != table.codes.rend(); ++it) {
        if (it->length > 9) continue;
        uint16_t entry = static_cast<uint16_t>(it->length << 8 | it->symbol);
        for (uint32_t j = 0; j < (uint32_t{1} << (9 - it->length)); ++j)
            table.lookup[j << it->length | it->code] = entry;
    }
}

uint32_t decode(const HuffmanTable& table, BitReader& in) {
    uint32_t buffer = in.peek();
    uint32_t symbol;
    uint16_t entry = table.lookup[buffer & 0x1FF];
    if (entry != 0xFFFF) {
        in.skip(entry >> 8);
        symbol = entry & 0xFF;
    } else {
        auto found =
            std::find_if(table.codes.begin(), table.codes.end(),
                         [buffer](const HuffmanTable::Code& c) { return (buffer & c.mask) == c.code; });
        if (found == table.codes.end()) throw DecodeError("Huffman decode error");
        in.skip(found->length);
        symbol = found->symbol;
    }
    if (symbol < 2) return symbol;
    return uint32_t{1} << (symbol - 1) | in.read_wide(symbol - 1);
}

} // namespace

void unpack_method1(const uint8_t* padded, size_t padded_size, uint32_t unpacked_size,
                    std::vector<uint8_t>& out) {
    BitReader in(padded, padded_size);
    HuffmanTable literals, distances, lengths;
    const size_t limit = size_t{unpacked_size} + runaway_margin;
    while (out.size() < unpacked_size) {
        read_table(in, literals);
        read_table(in, distances);
        read_table(in, lengths);
        uint32_t remaining = (in.read(16) - 1) & 0xFFFF;
        for (;;) {
            uint32_t run = decode(literals, in);
            if (run > 0) in.copy_literals(run, out, limit);
            if (remaining == 0) break;
            size_t distance = size_t{decode(distances, in)} + 1;
            size_t length = size_t{decode(lengths, in)} + 2;
            check_room(out, length, limit);
            append_match(out, distance, length);
            --remaining;
        }
    }
}

} // namespace zanth::erz
