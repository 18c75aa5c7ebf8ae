// Text built in a fixed buffer without allocation or locale, so that a crash report can be
// formatted inside a signal handler where the C library's formatting may not be called.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zanth::platform {

template <size_t Capacity> class FixedText {
public:
    FixedText() { buffer_[0] = '\0'; }

    // Appends a text; whatever does not fit is cut.
    FixedText& text(const char* s) {
        if (s == nullptr) return *this;
        while (*s != '\0' && size_ + 1 < Capacity) buffer_[size_++] = *s++;
        buffer_[size_] = '\0';
        return *this;
    }

    FixedText& dec(int64_t value) {
        if (value < 0) {
            text("-");
            return udec(uint64_t{0} - static_cast<uint64_t>(value));
        }
        return udec(static_cast<uint64_t>(value));
    }

    FixedText& udec(uint64_t value) {
        char digits[24];
        size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        return reversed(digits, n);
    }

    // Hex digits without a prefix, at least `min_digits` of them (zero-padded).
    FixedText& hex(uint64_t value, int min_digits = 1, bool upper = false) {
        const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char digits[16];
        size_t n = 0;
        do {
            digits[n++] = alphabet[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (n < 16 && static_cast<int>(n) < min_digits) digits[n++] = '0';
        return reversed(digits, n);
    }

    // A pointer as "0x" and lower-case hex digits.
    FixedText& ptr(const void* p) { return text("0x").hex(reinterpret_cast<uintptr_t>(p)); }

    const char* c_str() const { return buffer_; }
    size_t size() const { return size_; }

private:
    FixedText& reversed(const char* digits, size_t n) {
        while (n > 0 && size_ + 1 < Capacity) buffer_[size_++] = digits[--n];
        buffer_[size_] = '\0';
        return *this;
    }

    char buffer_[Capacity];
    size_t size_ = 0;
};

} // namespace zanth::platform
