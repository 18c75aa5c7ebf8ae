#include "lumara/app/file_system_messages.h"

#include "platform/utf8.h"

namespace Lumara {

namespace {

// The length of the well-formed UTF-8 character at the start of `text`; 0 when there is none.
size_t characterLength(std::string_view text) {
    const auto lead = uint8_t(text[0]);
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xC2 ? 0
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                          : lead < 0xF5 ? 4
                                        : 0;
    if (length == 0 || length > text.size()) return 0;
    return zanth::platform::is_valid_utf8(text.substr(0, length)) ? length : 0;
}

// "\x" and two digits for a byte, "\u" and four for a character.
void appendEscape(std::string& out, char kind, unsigned value) {
    static const char digits[] = "0123456789abcdef";
    out += '\\';
    out += kind;
    for (int shift = kind == 'x' ? 4 : 12; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

} // namespace

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const size_t length = characterLength(text);
        if (length == 0) {
            appendEscape(out, 'x', uint8_t(text[0]));
            text.remove_prefix(1);
            continue;
        }
        // C0 controls, DEL, and the C1 controls U+0080 to U+009F (0xC2 0x80 to 0xC2 0x9F).
        const auto lead = uint8_t(text[0]);
        if (lead < 0x20 || lead == 0x7F) {
            appendEscape(out, 'u', lead);
        } else if (lead == 0xC2 && uint8_t(text[1]) < 0xA0) {
            appendEscape(out, 'u', uint8_t(text[1]));
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string printablePath(const std::filesystem::path& path) {
    return printableText(path.native());
}

} // namespace Lumara
