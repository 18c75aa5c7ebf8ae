// The graphics options are one process-wide set: every test starts from the built-in defaults.
#pragma once

#include "gfx/draw_distance_settings.h"
#include "gfx/graphics_options.h"

#include <gtest/gtest.h>

namespace zanth_test {

inline void restore_graphics_defaults() {
    using zanth::gfxopts::apply_option;
    testing::internal::CaptureStdout(); // the draw-distance line of the preset
    for (const auto& [key, value] : {std::pair{"preset", "enhanced"},
                                     {"window", "auto"},
                                     {"res_scale", "0"},
                                     {"msaa", "4"},
                                     {"fullscreen", "0"},
                                     {"fog", "original"},
                                     {"dd_buffers", "bigger"}}) {
        EXPECT_TRUE(apply_option(key, value)) << key;
    }
    testing::internal::GetCapturedStdout();
    zanth::gfxopts::window_aspect.store(4.0f / 3.0f);
}

class GraphicsOptionsTest : public testing::Test {
protected:
    void SetUp() override { restore_graphics_defaults(); }
    void TearDown() override { restore_graphics_defaults(); }
};

} // namespace zanth_test
