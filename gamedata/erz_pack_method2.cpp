// Method-2 encoder: greedy matches within 4,096 bytes, literal runs of 12 to 72
// bytes, single literals otherwise.
#include "gamedata/erz_match_finder.h"
#include "gamedata/erz_pack_detail.h"

#include <algorithm>

namespace zanth::erz {

namespace {

constexpr size_t method2_window = 4096;
constexpr size_t method2_max_length = 263;
// A two-byte match stores its distance in a single byte; a larger distance would lose its high
// bits in write_match.
constexpr size_t method2_pair_window = 256;

// Flag bits go most significant first into a byte that is placed in the stream when
// its first bit is written; the bytes written in between follow it, which is the
// order in which the decoder meets them.
class FlagBitWriter {
public:
    void bit(unsigned b) {
        // The next flag byte is reserved at the ninth bit, not after the eighth, because
        // ByteStream::bit also fetches late; otherwise a literal written in between would land on
        // the wrong side of it.
        if (used_ == 8) {
            slot_ = out_.size();
            out_.push_back(0);
            used_ = 0;
        }
        if (b) out_[slot_] |= static_cast<uint8_t>(0x80 >> used_);
        ++used_;
    }
    void bits(unsigned value, unsigned n) {
        while (n--) bit((value >> n) & 1);
    }
    void byte(uint8_t b) { out_.push_back(b); }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_{0}; // the decoder skips the first two bits
    size_t slot_ = 0;
    unsigned used_ = 2;
};

// Mirrors read_offset_m2 for distances 1 to 4096. Distance 2561 gives v = 2560 and hi = 10, so x =
// 5: the bits are 1 0 1 1 0 0, then a low byte of 0.
void write_offset(FlagBitWriter& w, size_t distance) {
    unsigned v = static_cast<unsigned>(distance - 1);
    unsigned hi = v >> 8;
    if (hi == 0) {
        w.bit(0);
    } else if (hi == 1) {
        w.bits(0b110, 3);
    } else if (hi < 4) {
        w.bits(0b100, 3);
        w.bit(hi - 2);
    } else {
        unsigned x = hi < 8 ? hi : hi >> 1;
        w.bit(1);
        w.bit((x - 4) >> 1);
        w.bit(1);
        w.bit((x - 4) & 1);
        w.bit(hi < 8 ? 1 : 0);
        if (hi >= 8) w.bit(hi & 1);
    }
    w.byte(static_cast<uint8_t>(v));
}

void write_match(FlagBitWriter& w, const Match& m) {
    if (m.length == 2) {
        w.bits(0b110, 3);
        w.byte(static_cast<uint8_t>(m.distance - 1));
        return;
    }
    if (m.length == 3) {
        w.bits(0b1110, 4);
    } else if (m.length <= 5) {
        w.bits(0b10, 2);
        w.bit(static_cast<unsigned>(m.length - 4));
        w.bit(0);
    } else if (m.length <= 8) {
        unsigned n = static_cast<unsigned>(m.length - 6);
        w.bits(0b10, 2);
        w.bit(n >> 1);
        w.bit(1);
        w.bit(n & 1);
    } else {
        // Lengths 9 to 263 store 1 to 255. Length 9 cannot use the form above, where n = 3 is the
        // literal-run prefix, and a stored 0 would begin the end mark.
        w.bits(0b1111, 4);
        w.byte(static_cast<uint8_t>(m.length - 8));
    }
    write_offset(w, m.distance);
}

void write_literals(FlagBitWriter& w, const uint8_t* p, size_t n) {
    while (n >= 12) {
        // k has 4 bits, hence the cap at 15. For n = 83 the run is 72 bytes, leaving 11 single
        // literals.
        unsigned k = static_cast<unsigned>(std::min<size_t>((n - 12) / 4, 15));
        size_t run = 4 * size_t{k} + 12;
        w.bits(0b10111, 5);
        w.bits(k, 4);
        for (size_t i = 0; i < run; ++i) w.byte(p[i]);
        p += run;
        n -= run;
    }
    for (size_t i = 0; i < n; ++i) {
        w.bit(0);
        w.byte(p[i]);
    }
}

} // namespace

std::vector<uint8_t> pack_method2(std::span<const uint8_t> data) {
    FlagBitWriter w;
    MatchFinder finder(data, method2_window, method2_max_length, method2_pair_window);
    size_t pos = 0;
    size_t literal_start = 0;
    while (pos < data.size()) {
        Match m = finder.longest(pos);
        if (m.length == 0) {
            ++pos;
            continue;
        }
        // Pending literals must go out before the match, which copies from output already decoded.
        write_literals(w, data.data() + literal_start, pos - literal_start);
        write_match(w, m);
        pos += m.length;
        literal_start = pos;
    }
    write_literals(w, data.data() + literal_start, pos - literal_start);
    // The end mark is a zero length byte and a 0 bit, so empty input packs to the two bytes 3C 00.
    w.bits(0b1111, 4);
    w.byte(0);
    w.bit(0);
    return w.take();
}

} // namespace zanth::erz
