/*
 * Passes the text through printable_utf8, then scans the result byte by byte, swapping control
 * characters for visible escapes and copying the rest.
 */
#include "mods/log_text.h"

#include "platform/utf8.h"

#include <cstdio>

namespace vexil::mods {

std::string log_text(std::string_view text) {
    const std::string printable = zanth::platform::printable_utf8(text);
    std::string out;
    out.reserve(printable.size());
    char escaped[8];
    for (std::size_t i = 0; i < printable.size(); ++i) {
        const auto byte = static_cast<unsigned char>(printable[i]);
        // Zero stands for "no next byte" and lies outside 0x80 to 0x9F.
        const auto next = i + 1 < printable.size() ? static_cast<unsigned char>(printable[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // U+0080 to U+009F, the C1 controls, two bytes in UTF-8.
            std::snprintf(escaped, sizeof escaped, "\\u%04X", next);
            out += escaped;
            ++i;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

} // namespace vexil::mods
