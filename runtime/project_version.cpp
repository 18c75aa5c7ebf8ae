/*
 * Parses and prints version texts such as "1.2.3-beta" and holds the process's one project
 * version. from_string first finds where the three numbers begin and end, then has parse_number
 * check each of them. The suffix keeps its leading '-' or '+', so to_string can simply append it.
 */
#include "runtime/version.h"

#include <cstddef>
#include <utility>

namespace vexil {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the decimal digits of text[begin, end) into `value`: at least one digit, at most 65535.
bool parse_number(const std::string& text, std::size_t begin, std::size_t end, std::uint32_t& value) {
    if (begin >= end) {
        return false;
    }
    std::uint32_t result = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (!is_digit(text[i])) {
            return false;
        }
        result = result * 10 + static_cast<std::uint32_t>(text[i] - '0');
        // Tested after every digit, so the value before a multiplication is at most 65535 and the
        // next result at most 655359: no length of text can overflow 32 bits.
        if (result > 65535) {
            return false;
        }
    }
    value = result;
    return true;
}

} // namespace

bool Version::from_string(const std::string& text, Version& out) {
    const std::size_t first_dot = text.find('.');
    if (first_dot == std::string::npos || first_dot + 1 >= text.size()) {
        return false;
    }
    const std::size_t second_dot = text.find('.', first_dot + 1);
    if (second_dot == std::string::npos) {
        return false;
    }
    std::size_t patch_end = second_dot + 1;
    while (patch_end < text.size() && is_digit(text[patch_end])) {
        ++patch_end;
    }
    if (patch_end < text.size() && text[patch_end] != '-' && text[patch_end] != '+') {
        return false;
    }
    // Filled apart from `out`, which stays unchanged when a part is refused.
    Version parsed;
    if (!parse_number(text, 0, first_dot, parsed.major) ||
        !parse_number(text, first_dot + 1, second_dot, parsed.minor) ||
        !parse_number(text, second_dot + 1, patch_end, parsed.patch)) {
        return false;
    }
    parsed.suffix = text.substr(patch_end);
    out = std::move(parsed);
    return true;
}

std::string Version::to_string() const {
    return std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch) + suffix;
}

Version& get_project_version() {
    // Until it is set, each number is 0xFFFFFFFF, which from_string cannot produce since it stops
    // at 65535.
    static Version version{0xFFFF'FFFFu, 0xFFFF'FFFFu, 0xFFFF'FFFFu, {}};
    return version;
}

} // namespace vexil
