#include "platform/display.h"

#include <gtest/gtest.h>

namespace display_test {

TEST(Display, WindowSizeTable) {
    struct Row {
        float scale;
        int usable_width, usable_height;
        int width, height; // given
        int fitted_width, fitted_height;
    };
    const Row rows[] = {
        {1.0f, 800, 600, 1280, 720, 1280, 720}, // 96 DPI: never fitted
        {1.0f, 0, 0, 10, 10, 10, 10},           // ... and no minimum
        {1.5f, 3840, 2160, 1280, 720, 1920, 1080},
        {1.5f, 1920, 1080, 1280, 720, 1728, 972}, // shrunk to 90 % of the usable area
        {1.5f, 1920, 0, 1280, 720, 1920, 1080},   // usable area unknown: scaled only
        {0.5f, 1920, 1080, 100, 50, 64, 64},      // raised to 64
        {2.0f, 1000, 4000, 640, 480, 900, 675},   // one factor for both sides
    };
    for (const Row& row : rows) {
        int width = row.width;
        int height = row.height;
        zanth::platform::fit_window_size(row.scale, row.usable_width, row.usable_height, width, height);
        EXPECT_EQ(width, row.fitted_width) << row.scale << " " << row.usable_width;
        EXPECT_EQ(height, row.fitted_height) << row.scale << " " << row.usable_width;
    }
}

TEST(Display, QueriesWithoutAWindow) {
    EXPECT_TRUE(zanth::platform::window_visible(nullptr));
    const float scale = zanth::platform::display_scale();
    EXPECT_GE(scale, 0.5f);
    EXPECT_LE(scale, 10.0f);
}

} // namespace display_test
