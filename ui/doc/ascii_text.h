// ASCII text helpers of the document parsers and the font lookup: the markup's white space and
// case-insensitive names.
#pragma once

#include <string>
#include <string_view>

namespace zanth::doc {

// The white space of markup and style text (space, tab, line feed, carriage return).
inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text with A-Z lowered; other bytes, UTF-8 included, are kept.
inline std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace zanth::doc
