// The draw-distance digest: an in-memory log of what the draw-distance hooks decided, one record per
// decision with a hash over the values it rested on, so that two runs of one input recording can be
// compared record by record. The level comes from ZANTH_DD_DIGEST; the console writes the lists out.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::drawdist {

// The hash every digest record uses: 64-bit FNV-1a steps, each value zero-extended to 8 bytes and
// added least significant byte first, from a start value of our own.
class DigestHash {
public:
    static constexpr std::uint64_t start = 0x14650fb0739d0383ull;
    static constexpr std::uint64_t prime = 0x100000001b3ull;

    // One FNV-1a step.
    static constexpr std::uint64_t step(std::uint64_t h, std::uint8_t byte) { return (h ^ byte) * prime; }

    DigestHash& add(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) h_ = step(h_, static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    DigestHash& add(bool value) { return add(std::uint64_t{value ? 1u : 0u}); }
    // Floats count by their bit pattern.
    DigestHash& add(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return add(std::uint64_t{bits});
    }
    DigestHash& add(std::string_view text) {
        for (char c : text) add(std::uint64_t{static_cast<unsigned char>(c)});
        return *this;
    }

    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = start;
};

// 0 for unset, empty or "0"; 2 for "items"; 1 for anything else.
int digest_level_from(const char* text);

struct DigestRecord {
    char kind = 0;
    std::uint32_t view = 0;
    std::uint64_t gen = 0;
    std::uint64_t pos = 0;
    std::uint64_t hash = 0;
    std::string text;
};

// The records and, at level 2, the lines. Level 0 keeps nothing. Past `limit` entries a list stops
// growing and counts what it dropped, so a long run at level 2 cannot eat the memory.
class Digest {
public:
    static constexpr std::size_t default_limit = 1'000'000;

    explicit Digest(int level, std::size_t limit = default_limit) : level_(level), limit_(limit) {}

    int level() const { return level_; }
    bool on() const { return level_ > 0; }
    bool items() const { return level_ > 1; }

    // Appends a record stamped with the course-start count and the ride position, and at level 2 the
    // line "-- " and the record's index.
    void record(char kind, std::uint32_t view, std::uint64_t hash, std::string text);
    void line(std::string text);

    // Writes every record, then every line, then "dropped N" when anything was dropped, to `path`
    // (through a temporary copy, so a failed write leaves any earlier file whole). Returns
    // "records=N hash=H" with the hash over all records, "off" at level 0, or "err cannot write PATH".
    std::string write(const std::string& path) const;

    std::vector<DigestRecord> records() const;
    std::vector<std::string> lines() const;

private:
    const int level_;
    const std::size_t limit_;
    mutable std::mutex lock_;
    std::vector<DigestRecord> records_;
    std::vector<std::string> lines_;
    std::uint64_t dropped_ = 0;
};

// The process's digest, at the level ZANTH_DD_DIGEST gives on first use.
Digest& digest();
int digest_level();
bool digest_on();
bool digest_items();
void digest_record(char kind, std::uint32_t view, std::uint64_t hash, std::string text);
void digest_line(std::string line);
std::string write_digest(const std::string& path);

// The ride's play position stamped on every record; the ride registers it (0 until then).
void set_position_source(std::uint64_t (*position)());

} // namespace zanth::drawdist
