// The outside oracle for XXH3-64: xxhsum -H3 of a file, for tests that check a hash of ours against it.
#pragma once

#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>

namespace zanth_test {

// xxhsum's XXH3-64 of the file; 0 with a test failure when xxhsum cannot say.
inline uint64_t xxhsumOfFile(const std::filesystem::path& path) {
    std::string output;
    EXPECT_EQ(zanth::platform::run_process_captured({"xxhsum", "-H3", path.string()}, output), 0) << output;
    std::smatch match;
    if (!std::regex_search(output, match, std::regex("= ([0-9a-f]{16})"))) {
        ADD_FAILURE() << "xxhsum said: " << output;
        return 0;
    }
    return std::stoull(match[1], nullptr, 16);
}

} // namespace zanth_test
