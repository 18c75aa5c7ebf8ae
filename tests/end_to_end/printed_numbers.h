// Reading the figures the program prints as "key=value" fields, in console replies and in its own lines.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace demo_test {

// The number right after the first `key` in `text`, decimal or hexadecimal after "0x". Text without the
// key fails the test and reads as 0, so that no bound on the number holds by accident.
inline unsigned long long number_after(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no \"" << key << "\" in: " << text;
        return 0;
    }
    return std::stoull(text.substr(at + key.size()), nullptr, 0);
}

} // namespace demo_test
