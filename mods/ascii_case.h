// Case-insensitive text matching as mods' files use it: only the letters a to z fold, so that the
// outcome never depends on the locale or on what a byte means in another encoding.
#pragma once

#include <string>
#include <string_view>

namespace vexil::mods {

inline char fold_ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with a to z turned into A to Z: a key under which texts that match each other meet.
inline std::string fold_ascii_upper(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = fold_ascii_upper(c);
    return folded;
}

inline bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold_ascii_upper(a[i]) != fold_ascii_upper(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace vexil::mods
