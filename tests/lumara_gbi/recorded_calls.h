// The calls the command handlers made, one line each: the operation's name and its arguments in
// decimal, in the order they were made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumara_test {

std::vector<std::string>& recordedCalls();

// What the recorded background queries answer: the digest the hash query stores, whether the texture
// cache replaces it, and whether a framebuffer tile serves the image.
struct BackgroundAnswers {
    uint64_t hash = 0;
    bool replaced = false;
    bool framebufferTile = false;
};
BackgroundAnswers& backgroundAnswers();

template <class... Args> std::string call(const char* name, Args... args) {
    std::string line = name;
    ((line += " " + std::to_string(static_cast<int64_t>(args))), ...);
    return line;
}

} // namespace lumara_test
