// Pixels of the demo's images as ImageMagick reads them from PNG files, and their comparison with
// colours worked out by hand.
#pragma once

#include "tests/firstrun/run_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace demo_test {

using Colour = std::array<int, 3>;

// The presents dumped into `folder` so far ("present_..." files), in order.
inline std::vector<std::filesystem::path> present_dumps(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    if (!std::filesystem::exists(folder)) return found;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("present_")) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The file's pixel at (x, y), 0..255 per channel; -1s when it cannot be read.
inline Colour pixel(const std::filesystem::path& file, std::pair<int, int> at) {
    const std::string p = "p{" + std::to_string(at.first) + "," + std::to_string(at.second) + "}";
    const fixtures::ToolRun run = fixtures::run_tool(
        {"convert", file.string(), "-format", "%[fx:round(255*" + p + ".r)] %[fx:round(255*" + p + ".g)] %[fx:round(255*" + p + ".b)]",
         "info:"});
    Colour colour{-1, -1, -1};
    std::istringstream(run.out) >> colour[0] >> colour[1] >> colour[2];
    return colour;
}

inline bool isNear(const Colour& seen, const Colour& wanted, int tolerance = 2) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(seen[c] - wanted[c]) > tolerance) return false;
    }
    return true;
}

inline void expectNear(const Colour& seen, const Colour& wanted, const std::string& what, int tolerance = 2) {
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(seen[c], wanted[c], tolerance) << what << " channel " << c << ": (" << seen[0] << ", " << seen[1] << ", "
                                           << seen[2] << ")";
    }
}

} // namespace demo_test
