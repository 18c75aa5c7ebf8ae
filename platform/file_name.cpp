/*
 * Decides whether a text can serve as one file name, testing length and single bytes before the
 * UTF-8 rules.
 */
#include "platform/file_name.h"

#include "platform/utf8.h"

namespace zanth::platform {

namespace {

bool is_control_byte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// C1 controls (U+0080 to U+009F) are 0xC2 followed by 0x80 to 0x9F in UTF-8.
bool holds_c1_control(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            return true;
        }
    }
    return false;
}

} // namespace

bool is_single_file_name(std::string_view name, std::size_t ending_bytes) {
    if (name.empty() || name == "." || name == "..") return false;
    // The first test keeps the subtraction from wrapping. An ending of 9 bytes leaves 246 for the
    // name.
    if (ending_bytes > max_file_name_bytes || name.size() > max_file_name_bytes - ending_bytes) return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || is_control_byte(static_cast<unsigned char>(c))) return false;
    }
    // In well-formed UTF-8, 0xC2 occurs only as a lead byte, so after the first test a matching
    // pair is a real C1 character.
    return is_valid_utf8(name) && !holds_c1_control(name);
}

} // namespace zanth::platform
