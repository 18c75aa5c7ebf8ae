#include "host/console_count.h"

#include <limits>

namespace zanth {

namespace {

// The value of a decimal or hexadecimal digit, or 16 for any other character.
std::uint64_t digit_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint64_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint64_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint64_t>(c - 'A' + 10);
    return 16;
}

struct ScannedCount {
    std::int64_t value = 0;
    std::size_t end = 0; // just past the last digit; 0 when no number was read
};

ScannedCount scan_count(std::string_view word) {
    const bool negative = word.starts_with('-');
    std::size_t at = negative || word.starts_with('+') ? 1 : 0;
    std::uint64_t base = 10;
    const std::string_view unsigned_part = word.substr(at);
    if ((unsigned_part.starts_with("0x") || unsigned_part.starts_with("0X")) && unsigned_part.size() > 2 &&
        digit_value(unsigned_part[2]) < 16) {
        base = 16;
        at += 2;
    }
    // The magnitude is held at what the sign allows, one more below zero than above it.
    const std::uint64_t limit = std::uint64_t{std::numeric_limits<std::int64_t>::max()} + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    const std::size_t first = at;
    for (; at < word.size() && digit_value(word[at]) < base; ++at) {
        const std::uint64_t digit = digit_value(word[at]);
        magnitude = magnitude > (limit - digit) / base ? limit : magnitude * base + digit;
    }
    if (at == first) return {};
    return {static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude), at};
}

} // namespace

std::optional<std::int64_t> leading_count(std::string_view word) {
    const ScannedCount count = scan_count(word);
    if (count.end == 0) return std::nullopt;
    return count.value;
}

std::optional<std::int64_t> whole_count(std::string_view word) {
    const ScannedCount count = scan_count(word);
    if (count.end == 0 || count.end != word.size()) return std::nullopt;
    return count.value;
}

} // namespace zanth
