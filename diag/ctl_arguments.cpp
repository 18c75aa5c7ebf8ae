/*
 * Splits a command line into views and turns its words into numbers or guest addresses. Arguments
 * keeps a position that only moves forward, and the words it returns point into the caller's line,
 * which must outlive them. The parsers report failure through their return value, and
 * `read_address` builds on `parse_unsigned` for both plain numbers and symbol offsets.
 */
#include "diag/ctl_arguments.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace zanth::ctl {

namespace {

bool is_space(char c) {
    // The cast matters for bytes above 0x7F: where char is signed they would be negative, which
    // std::isspace does not accept.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

Arguments::Arguments(std::string_view line) : line_(line) {}

std::string_view Arguments::next() {
    while (at_ < line_.size() && is_space(line_[at_])) ++at_;
    const std::size_t start = at_;
    while (at_ < line_.size() && !is_space(line_[at_])) ++at_;
    return line_.substr(start, at_ - start);
}

std::string_view Arguments::rest() {
    while (at_ < line_.size() && is_space(line_[at_])) ++at_;
    // Blanks at the end of the line stay part of the text.
    const std::string_view text = line_.substr(at_);
    at_ = line_.size();
    return text;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    // strtoull would itself skip blanks and take a sign, turning "-1" into the largest value, so
    // the first character must be a digit.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // A view need not end in a null character, which strtoull requires.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(copy.c_str(), &end, 0);
    // Parsing must reach the end: "08" stops at the 8, no octal digit, and is refused.
    if (errno != 0 || end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::optional<float> parse_float(std::string_view text) {
    if (text.empty() || is_space(text.front())) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(copy.c_str(), &end);
    if (errno != 0 || end == copy.c_str()) return std::nullopt;
    return value;
}

AddressRead read_address(std::string_view text, bool offset_allowed, const SymbolLookup& lookup,
                         std::uint32_t& address) {
    std::uint64_t value = 0;
    if (text.starts_with("@")) {
        std::string_view name = text.substr(1);
        std::uint64_t offset = 0;
        const std::size_t plus = name.find('+');
        // Without permission for an offset the '+' stays in the name, and the lookup decides.
        if (offset_allowed && plus != std::string_view::npos) {
            const std::optional<std::uint64_t> parsed = parse_unsigned(name.substr(plus + 1));
            if (!parsed) return AddressRead::unusable;
            offset = *parsed;
            name = name.substr(0, plus);
        }
        std::uint32_t base = 0;
        if (!lookup(name, base)) return AddressRead::unknown_name;
        value = std::uint64_t{base} + offset;
        // Catches 64-bit wrap-around: 0x80000000 plus 0xFFFFFFFFFFFFFFFF gives 0x7FFFFFFF, less
        // than the offset.
        if (value < offset) return AddressRead::unusable;
    } else {
        const std::optional<std::uint64_t> parsed = parse_unsigned(text);
        if (!parsed) return AddressRead::unusable;
        value = *parsed;
    }
    if (value > std::numeric_limits<std::uint32_t>::max()) return AddressRead::unusable;
    // Written only on success; failures leave the caller's value alone.
    address = static_cast<std::uint32_t>(value);
    return AddressRead::ok;
}

} // namespace zanth::ctl
