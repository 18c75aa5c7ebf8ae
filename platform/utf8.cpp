/*
 * Walks byte strings one UTF-8 sequence at a time, with sequence_length as the single judge of
 * what is well formed. The path conversions pass bytes through unchanged and throw on ill-formed
 * ones, while escaping accepts any bytes and spells out the ill-formed. Command-line words are
 * copied without a check.
 */
#include "platform/utf8.h"

#include <system_error>

namespace zanth::platform {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is ill-formed.
size_t sequence_length(std::string_view text) {
    // The text must not be empty, since byte 0 is read before any size check; both callers loop
    // only while text is left.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    // Bounds for the second byte alone, narrowed below for certain leads. E0 80 80 is refused
    // because 0x80 is under 0xA0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // overlong
        if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is ill-formed; this must come before the later
    // bytes are read.
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// The code point of one well-formed sequence.
char32_t code_point(std::string_view sequence) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
    if (sequence.size() == 1) return byte(0);
    // Strips the length marker from the lead: three bytes shift 0xFF by 4, leaving the mask 0x0F.
    char32_t code = byte(0) & (0xFF >> (sequence.size() + 1));
    for (size_t i = 1; i < sequence.size(); ++i) code = (code << 6) | (byte(i) & 0x3F);
    return code;
}

} // namespace

std::vector<std::string> utf8_arguments(int argc, const char* const* argv) {
    std::vector<std::string> words;
    // A null entry becomes an empty word, which keeps the later words at their argv positions.
    for (int i = 0; i < argc; ++i) words.emplace_back(argv[i] ? argv[i] : "");
    return words;
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const size_t length = sequence_length(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::filesystem::path path_from_utf8(std::string_view text) {
    if (!is_valid_utf8(text)) {
        throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence), "path is not UTF-8");
    }
    return std::filesystem::path(std::string(text));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    if (!is_valid_utf8(bytes)) {
        throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence), "path is not UTF-8");
    }
    return bytes;
}

std::string escaped_text(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const size_t length = sequence_length(text);
        const auto lead = static_cast<unsigned char>(text[0]);
        // An ill-formed sequence gives up only its first byte, and reading resumes at the next
        // one: E2 82 41 becomes \xe2\x82A.
        if (length == 0 || lead < 0x20 || lead == 0x7F) {
            switch (lead) {
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += "\\x";
                out += hex[lead >> 4];
                out += hex[lead & 0xF];
            }
            text.remove_prefix(1);
            continue;
        }
        const char32_t code = code_point(text.substr(0, length));
        // C1 controls, and the bidirectional embeddings, overrides and isolates, which would show
        // the text around them in another order than it is written ("evil\u202etxt.exe").
        if ((code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
            (code >= 0x2066 && code <= 0x2069)) {
            out += "\\u";
            // Four digits are enough, as the ranges above all end below 0x10000.
            for (int shift = 12; shift >= 0; shift -= 4) out += hex[(code >> shift) & 0xF];
        } else if (lead == '\\') {
            // Doubled so that a backslash already in the text cannot be mistaken for the start of
            // an escape written here.
            out += "\\\\";
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string escaped_path(const std::filesystem::path& path) {
    return escaped_text(path.native());
}

} // namespace zanth::platform
