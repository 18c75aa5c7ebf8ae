// UTF-8 to UTF-16 conversion for text handed to wide-character interfaces, with the error texts
// and codes the Windows converter gives.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace win32 {

// The error code of an ill-formed UTF-8 input (Windows' ERROR_NO_UNICODE_TRANSLATION).
inline constexpr std::uint32_t ErrorNoUnicodeTranslation = 1113;

class Utf8ConversionException : public std::runtime_error {
public:
    Utf8ConversionException(const char* message, std::uint32_t errorCode)
        : std::runtime_error(message), errorCode_(errorCode) {}
    std::uint32_t errorCode() const { return errorCode_; }

private:
    std::uint32_t errorCode_;
};

// Empty for empty input. Throws std::overflow_error for input over 0x7FFFFFFF bytes and
// Utf8ConversionException for ill-formed UTF-8 (overlong forms, surrogates and values above
// U+10FFFF included).
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace win32
