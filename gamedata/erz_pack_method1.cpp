// Method-1 encoder: greedy matches within 64 KiB, grouped into chunks that each
// carry their own three canonical Huffman tables.
#include "gamedata/erz_match_finder.h"
#include "gamedata/erz_method1.h"
#include "gamedata/erz_pack_detail.h"

#include <algorithm>
#include <array>
#include <bit>
#include <queue>

namespace zanth::erz {

namespace {

// Every value stays below 2^16, so symbols stay at 16 or below and lengths fit the
// tables' 4-bit fields.
constexpr size_t max_value = 0xFFFF;
constexpr size_t method1_window = max_value + 1;
constexpr size_t method1_max_length = max_value + 2;
constexpr size_t max_pairs_per_chunk = 4096;
constexpr unsigned max_code_length = 15;
constexpr size_t symbol_count = 17;

// A literal run, then (unless it closes a chunk) a match.
struct Step {
    size_t literal_start;
    size_t literal_length;
    Match match;
};

// Bits go least significant first into 16-bit little-endian words. A word is placed
// in the stream when its first bit is written; literal bytes written in between
// follow it, which is where the decoder looks for them.
class WordBitWriter {
public:
    void bits(uint32_t value, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            if (used_ == 16) {
                slot_ = out_.size();
                out_.insert(out_.end(), 2, 0);
                used_ = 0;
            }
            if ((value >> i) & 1) out_[slot_ + used_ / 8] |= static_cast<uint8_t>(1u << (used_ % 8));
            ++used_;
        }
    }
    void bytes(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_{0, 0}; // the decoder skips the first two bits
    size_t slot_ = 0;
    unsigned used_ = 2;
};

unsigned symbol_of(size_t value) {
    return value < 2 ? static_cast<unsigned>(value) : std::bit_width(value);
}

// Huffman code lengths of at most 15 bits; frequencies are flattened until they fit.
std::array<unsigned, symbol_count> code_lengths(std::array<size_t, symbol_count> freq) {
    std::array<unsigned, symbol_count> lengths{};
    for (;;) {
        struct Node {
            size_t weight;
            int left, right;
        };
        std::vector<Node> nodes;
        using Entry = std::pair<size_t, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
        for (size_t s = 0; s < symbol_count; ++s) {
            if (freq[s] == 0) continue;
            nodes.push_back({freq[s], -1, static_cast<int>(s)});
            heap.push({freq[s], static_cast<int>(nodes.size() - 1)});
        }
        lengths.fill(0);
        if (nodes.empty()) {
            lengths[0] = 1;
            return lengths;
        }
        if (nodes.size() == 1) {
            lengths[static_cast<size_t>(nodes[0].right)] = 1;
            return lengths;
        }
        while (heap.size() > 1) {
            auto [wa, a] = heap.top();
            heap.pop();
            auto [wb, b] = heap.top();
            heap.pop();
            nodes.push_back({wa + wb, a, b});
            heap.push({wa + wb, static_cast<int>(nodes.size() - 1)});
        }
        // Walk down from the root; leaves carry left == -1 and their symbol in right.
        std::vector<std::pair<int, unsigned>> stack{{heap.top().second, 0}};
        unsigned deepest = 0;
        while (!stack.empty()) {
            auto [index, depth] = stack.back();
            stack.pop_back();
            const Node& node = nodes[static_cast<size_t>(index)];
            if (node.left < 0) {
                lengths[static_cast<size_t>(node.right)] = depth;
                deepest = std::max(deepest, depth);
            } else {
                stack.push_back({node.left, depth + 1});
                stack.push_back({node.right, depth + 1});
            }
        }
        if (deepest <= max_code_length) return lengths;
        for (auto& f : freq)
            if (f) f = (f + 1) / 2;
    }
}

// A table as the decoder builds it: canonical codes in symbol order within each length.
struct Table {
    std::array<unsigned, symbol_count> lengths{};
    std::array<uint32_t, symbol_count> codes{};

    explicit Table(const std::vector<size_t>& values) {
        std::array<size_t, symbol_count> freq{};
        for (size_t v : values) ++freq[symbol_of(v)];
        lengths = code_lengths(freq);
        uint32_t code = 0;
        for (unsigned length = 1; length <= 16; ++length) {
            for (size_t s = 0; s < symbol_count; ++s)
                if (lengths[s] == length) codes[s] = reverse_bits(code++, length);
            code <<= 1;
        }
    }

    void write_header(WordBitWriter& w) const {
        size_t n = symbol_count;
        while (n > 1 && lengths[n - 1] == 0) --n;
        w.bits(static_cast<uint32_t>(n), 5);
        for (size_t s = 0; s < n; ++s) w.bits(lengths[s], 4);
    }

    void write_value(WordBitWriter& w, size_t value) const {
        unsigned s = symbol_of(value);
        w.bits(codes[s], lengths[s]);
        if (s >= 2) w.bits(static_cast<uint32_t>(value - (size_t{1} << (s - 1))), s - 1);
    }
};

std::vector<Step> parse(std::span<const uint8_t> data) {
    std::vector<Step> steps;
    MatchFinder finder(data, method1_window, method1_max_length, method1_window);
    size_t pos = 0;
    size_t literal_start = 0;
    while (pos < data.size()) {
        if (pos - literal_start == max_value) {
            steps.push_back({literal_start, pos - literal_start, {}});
            literal_start = pos;
        }
        Match m = finder.longest(pos);
        if (m.length == 0) {
            ++pos;
            continue;
        }
        steps.push_back({literal_start, pos - literal_start, m});
        pos += m.length;
        literal_start = pos;
    }
    steps.push_back({literal_start, pos - literal_start, {}});
    return steps;
}

// Writes one chunk: every step but the last with its match, the last as the chunk's
// closing literal run.
void write_chunk(WordBitWriter& w, std::span<const uint8_t> data, const std::vector<Step>& steps) {
    std::vector<size_t> runs, distances, lengths;
    for (size_t i = 0; i < steps.size(); ++i) {
        runs.push_back(steps[i].literal_length);
        if (i + 1 == steps.size()) break;
        distances.push_back(steps[i].match.distance - 1);
        lengths.push_back(steps[i].match.length - 2);
    }
    Table run_table(runs), distance_table(distances), length_table(lengths);
    run_table.write_header(w);
    distance_table.write_header(w);
    length_table.write_header(w);
    w.bits(static_cast<uint32_t>(steps.size()), 16);
    for (size_t i = 0; i < steps.size(); ++i) {
        run_table.write_value(w, steps[i].literal_length);
        w.bytes(data.data() + steps[i].literal_start, steps[i].literal_length);
        if (i + 1 == steps.size()) break;
        distance_table.write_value(w, steps[i].match.distance - 1);
        length_table.write_value(w, steps[i].match.length - 2);
    }
}

} // namespace

std::vector<uint8_t> pack_method1(std::span<const uint8_t> data) {
    WordBitWriter w;
    if (data.empty()) return w.take();
    std::vector<Step> chunk;
    for (const Step& step : parse(data)) {
        chunk.push_back(step);
        if (step.match.length != 0 && chunk.size() < max_pairs_per_chunk) continue;
        // A full chunk still needs its closing literal run, here an empty one.
        if (step.match.length != 0) chunk.push_back({0, 0, {}});
        write_chunk(w, data, chunk);
        chunk.clear();
    }
    return w.take();
}

} // namespace zanth::erz
