/*
 * Checks the whole input first, then decodes it one sequence at a time and re-encodes each code
 * point as one or two UTF-16 units. The decoding loop has no checks of its own: its lead-byte
 * ranges and its reads past the lead hold only for text that is_valid_utf8 accepted.
 */
#include "platform/utf16.h"

#include "platform/utf8.h"

namespace win32 {

std::u16string Utf8ToUtf16(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    if (text.size() > 0x7FFFFFFFu) {
        throw std::overflow_error("Input string too long: size_t-length doesn't fit into int.");
    }
    if (!zanth::platform::is_valid_utf8(text)) {
        throw Utf8ConversionException("Invalid UTF-8 sequence found in input string.",
                                      ErrorNoUnicodeTranslation);
    }
    std::u16string out;
    // Enough for any input, as no sequence yields more units than it has bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(text[k]));
        };
        const std::uint32_t lead = byte(i);
        std::uint32_t code = 0;
        std::size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if (lead < 0xE0) {
            code = lead & 0x1F;
            length = 2;
        } else if (lead < 0xF0) {
            code = lead & 0x0F;
            length = 3;
        } else {
            code = lead & 0x07;
            length = 4;
        }
        for (std::size_t k = 1; k < length; ++k) code = code << 6 | (byte(i + k) & 0x3F);
        i += length;
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper bits 0x3D and lower ten bits 0x200 give the
            // pair D83D DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | code >> 10));
            out.push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

} // namespace win32
