// Text as an editor saves it in UTF-16 (little-endian, with its byte-order mark), for tests of readers
// of settings files that get a file in another encoding than theirs.
#pragma once

#include <string>
#include <string_view>

namespace zanth::test {

// The bytes of an ASCII text in UTF-16: no line of it reads as the text it holds.
inline std::string utf16_text(std::string_view text) {
    std::string bytes = "\xff\xfe";
    for (const char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

} // namespace zanth::test
