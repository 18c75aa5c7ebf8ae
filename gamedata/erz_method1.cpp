// Method 1 of the chunk decoder: Huffman-coded literal runs and back references,
// read as 16-bit little-endian words with the literal bytes stored between them.
#include "gamedata/erz_method1.h"

namespace zanth::erz {

void read_table(Method1Reader& in, HuffmanTable& table) {
    unsigned n = in.read(5);
    // Leaves the table as it is. If no chunk has filled it yet, it has no codes and the first
    // `decode` throws.
    if (n == 0) return;
    std::array<unsigned, 31> lengths{};
    for (unsigned i = 0; i < n; ++i) lengths[i] = in.read(4);

    table.codes.clear();
    uint32_t code = 0;
    // Numbers the codes by length, then by symbol; length 0 gives a symbol no code. Lengths 1, 2,
    // 2 yield 0, 10 and 11, stored reversed as 0, 01 and 11.
    for (unsigned length = 1; length <= 16; ++length) {
        for (unsigned i = 0; i < n; ++i) {
            if (lengths[i] != length) continue;
            table.codes.push_back({low_mask(length), reverse_bits(code, length), length, i});
            ++code;
        }
        code <<= 1;
    }

    table.lookup.fill(0xFFFF);
    // Goes from the last code to the first, so that if codes of a damaged table overlap, the
    // earlier one wins, as in the search in `decode`.
    for (auto it = table.codes.rbegin(); it != table.codes.rend(); ++it) {
        if (it->length > 9) continue;
        uint16_t entry = static_cast<uint16_t>(it->length << 8 | it->symbol);
        // Fills an entry for each value of the bits above the code: a 2-bit code takes 2^7 = 128
        // of the 512 entries.
        for (uint32_t j = 0; j < (uint32_t{1} << (9 - it->length)); ++j)
            table.lookup[j << it->length | it->code] = entry;
    }
}

uint32_t HuffmanTable::decode(Method1Reader& in) const {
    uint32_t buffer = in.peek();
    uint32_t symbol;
    uint16_t entry = lookup[buffer & 0x1FF];
    if (entry != 0xFFFF) {
        in.skip(entry >> 8);
        symbol = entry & 0xFF;
    } else {
        // Reached for codes longer than 9 bits and for bits that match no code.
        auto found = std::find_if(codes.begin(), codes.end(), [buffer](const HuffmanTable::Code& c) {
            return (buffer & c.mask) == c.code;
        });
        if (found == codes.end()) throw DecodeError("Huffman decode error");
        in.skip(found->length);
        symbol = found->symbol;
    }
    if (symbol < 2) return symbol;
    // Symbol 5 stands for 16 plus the next 4 bits, so for 16 to 31.
    return uint32_t{1} << (symbol - 1) | in.read_wide(symbol - 1);
}

void unpack_method1(const uint8_t* padded, size_t padded_size, uint32_t unpacked_size,
                    std::vector<uint8_t>& out) {
    Method1Reader in(padded, padded_size);
    // Declared outside the loop because a later chunk may reuse the tables of the one before.
    HuffmanTable literals, distances, lengths;
    const size_t limit = size_t{unpacked_size} + method1_runaway_margin;
    while (out.size() < unpacked_size) {
        read_table(in, literals);
        read_table(in, distances);
        read_table(in, lengths);
        // The stored count is that of literal runs, one more than the matches: 3 means run, match,
        // run, match, run. A stored 0 wraps to 65535 matches.
        uint32_t remaining = (in.read(16) - 1) & 0xFFFF;
        for (;;) {
            uint32_t run = literals.decode(in);
            if (run > 0) in.copy_literals(run, out, limit);
            if (remaining == 0) break;
            // The offsets make the smallest distance 1 and the smallest length 2, so
            // `append_match` never gets distance 0.
            size_t distance = size_t{distances.decode(in)} + 1;
            size_t length = size_t{lengths.decode(in)} + 2;
            check_room(out, length, limit);
            append_match(out, distance, length);
            --remaining;
        }
    }
}

} // namespace zanth::erz
