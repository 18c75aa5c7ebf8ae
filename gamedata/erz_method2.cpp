// Method 2 of the chunk decoder: a most-significant-first bit stream of commands
// with literal, offset and length bytes inline in the same byte stream.
#include "gamedata/erz_detail.h"

namespace zanth::erz {

namespace {

constexpr size_t runaway_margin = 65536;

class ByteStream {
public:
    ByteStream(const uint8_t* data, size_t size) : data_(data), size_(size) {
        if (size_ == 0) throw DecodeError("method 2 read past end");
        // The first two bits carry no command, so they are shifted out and six remain.
        cur_ = static_cast<uint8_t>(data_[0] << 2);
        left_ = 6;
        pos_ = 1;
    }

    // A new flag byte is fetched only when a bit is asked for and none is left, so inline bytes
    // read before that come first in the stream. Fetching early would swap the two.
    unsigned bit() {
        if (left_ == 0) {
            cur_ = byte();
            left_ = 8;
        }
        unsigned value = cur_ >> 7;
        cur_ = static_cast<uint8_t>(cur_ << 1);
        --left_;
        return value;
    }

    unsigned bits(unsigned n) {
        unsigned value = 0;
        for (unsigned i = 0; i < n; ++i) value = value << 1 | bit();
        return value;
    }

    uint8_t byte() {
        if (pos_ >= size_) throw DecodeError("method 2 read past end");
        return data_[pos_++];
    }

    void copy(size_t n, std::vector<uint8_t>& out) {
        // pos_ never exceeds size_, so the subtraction cannot wrap.
        if (n > size_ - pos_) throw DecodeError("method 2 literal run past end");
        out.insert(out.end(), data_ + pos_, data_ + pos_ + n);
        pos_ += n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_;
    uint8_t cur_;
    unsigned left_;
};

// A distance of 1 to 4096: up to four high bits coded by prefix, then a low byte.
size_t read_offset_m2(ByteStream& in) {
    unsigned hi = 0;
    if (in.bit()) {
        unsigned q = in.bit();
        unsigned r = in.bit();
        if (r == 0) {
            hi = q ? 1 : 2 + in.bit();
        } else {
            unsigned s = in.bit();
            unsigned t = in.bit();
            // x is 4 to 7: with t set it is hi itself, otherwise one more bit extends the range to
            // 8 to 15.
            unsigned x = 4 + 2 * q + s;
            hi = t ? x : 2 * x + in.bit();
        }
    }
    return (size_t{hi} << 8 | in.byte()) + 1;
}

} // namespace

void unpack_method2(const uint8_t* padded, size_t padded_size, uint32_t unpacked_size,
                    std::vector<uint8_t>& out) {
    ByteStream in(padded, padded_size);
    const size_t limit = size_t{unpacked_size} + runaway_margin;
    for (;;) {
        // Checked once per command, so the last command let through can still carry the output
        // past the limit.
        if (out.size() > limit) throw DecodeError("runaway method-2 stream");
        if (in.bit() == 0) {
            out.push_back(in.byte());
            continue;
        }
        if (in.bit() == 0) {
            unsigned w = in.bit();
            if (in.bit() == 0) {
                size_t length = 4 + w;
                append_match(out, read_offset_m2(in), length);
                continue;
            }
            unsigned n = 6 + 2 * w + in.bit();
            // n runs from 6 to 9, but 9 is not a match length here: it announces a literal run of
            // 12 to 72 bytes in steps of 4.
            if (n == 9) {
                in.copy(4 * size_t{in.bits(4)} + 12, out);
            } else {
                size_t length = n;
                append_match(out, read_offset_m2(in), length);
            }
            continue;
        }
        if (in.bit() == 0) {
            size_t distance = size_t{in.byte()} + 1;
            append_match(out, distance, 2);
            continue;
        }
        if (in.bit() == 0) {
            append_match(out, read_offset_m2(in), 3);
            continue;
        }
        // The length byte precedes the offset bits, so it is read into a local first; C++ leaves
        // the order of argument evaluation open. Values 1 to 255 give lengths 9 to 263.
        unsigned l = in.byte();
        if (l != 0) {
            append_match(out, read_offset_m2(in), size_t{l} + 8);
            continue;
        }
        // After a zero length byte, a 0 bit ends the stream and a 1 bit goes on to the next
        // command.
        if (in.bit() == 0) return;
    }
}

} // namespace zanth::erz
