/*
 * Applies graphics options as key and value words and checks what is accepted, how the summary
 * shows it and what reaches the graphics code. An accepted option is published by apply_option
 * itself, so the live summary and the width factor can be read right after it. The preset name is
 * worked out from the current values on request. The options are process-wide, so the tables
 * restore the defaults before each row.
 */
#include "graphics_defaults.h"

#include "gfx/width_factor.h"

#include <gtest/gtest.h>

namespace graphics_options_test {

namespace gfxopts = zanth::gfxopts;
using gfxopts::apply_option;
using GraphicsOptions = zanth_test::GraphicsOptionsTest;

// This is compared whole, both for the defaults and to show that a refused option changed nothing,
// so it must follow any change of a default or of the summary's format.
const char* const kDefaultSummary =
    "aspect=16:9 window=1280x720(auto) res_scale=0 downsample=1 msaa=4 fullscreen=0 refresh=60 hpfb=-1 "
    "hud=expand split=wide border=fill draw_distance=full dd_buffers=bigger fog=original preset=enhanced";

TEST_F(GraphicsOptions, SummaryOfTheDefaults) {
    EXPECT_EQ(gfxopts::summary(), kDefaultSummary);
    EXPECT_EQ(gfxopts::live_summary(), "live: crop=1 fog=original hud=1 aspect=1.778");
}

TEST_F(GraphicsOptions, AcceptanceTable) {
    struct Row {
        const char* key;
        const char* value;
        bool accepted;
        const char* summary_part; // a part of the summary afterwards
    };
    // Window sides run from 64 to 16384, so 63 and 16385 are refused. Numbers are read leniently:
    // " 4x" gives 4, while an empty msaa and fullscreen=yes give 0. Words must match whole, so "60
    // " with its space is refused for refresh. An accepted word may show up differently, as
    // refresh=original does as 0 and max as 4x. Refused rows have no summary part, because their
    // whole summary is compared with the defaults.
    const Row rows[] = {
        {"window", "800x600", true, "window=800x600 "},
        {"window", "16384x64", true, "window=16384x64 "},
        {"window", "63x600", false, nullptr},
        {"window", "16385x600", false, nullptr},
        {"window", "1280X720", false, nullptr},
        {"window", "1280x", false, nullptr},
        {"window", "x720", false, nullptr},
        {"msaa", "3", false, nullptr},
        {"msaa", "16", false, nullptr},
        {"msaa", "8", true, "msaa=8 "},
        {"msaa", "", true, "msaa=0 "},
        {"res_scale", "17", false, nullptr},
        {"res_scale", "-1", false, nullptr},
        {"res_scale", "16", true, "res_scale=16 "},
        {"res_scale", " 4x", true, "res_scale=4 "},
        {"fullscreen", "yes", true, "fullscreen=0 "},
        {"fullscreen", "1", true, "fullscreen=1 "},
        {"refresh", "original", true, "refresh=0 "},
        {"refresh", "0", true, "refresh=0 "},
        {"refresh", "30", false, nullptr},
        {"refresh", "120", false, nullptr},
        {"refresh", "60 ", false, nullptr},
        {"aspect", "21:9", true, "aspect=21:9 "},
        {"aspect", "4:3", false, nullptr},
        {"hud", "16:9", true, "hud=16:9 "},
        {"hud", "Expand", false, nullptr},
        {"split", "original", true, "split=original "},
        {"split", "narrow", false, nullptr},
        {"border", "original", true, "border=original "},
        {"border", "crop", false, nullptr},
        {"fog", "soft", true, "fog=soft "},
        {"fog", "Soft", false, nullptr},
        {"draw_distance", "max", true, "draw_distance=4x "},
        {"draw_distance", "far", true, "draw_distance=2x "},
        {"draw_distance", "8x", false, nullptr},
        {"dd_buffers", "original", true, "dd_buffers=original "},
        {"dd_buffers", "Bigger", false, nullptr},
        {"preset", "custom", false, nullptr},
        {"cfg_rev", "3", false, nullptr},
        {"volume", "50", false, nullptr},
        {"aspect ", "16:9", false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.value);
        // This comes before the capture below because it opens a capture of its own, and two can't
        // be open at once.
        zanth_test::restore_graphics_defaults();
        testing::internal::CaptureStdout();
        EXPECT_EQ(apply_option(row.key, row.value), row.accepted);
        testing::internal::GetCapturedStdout();
        const std::string summary = gfxopts::summary();
        if (row.accepted) {
            EXPECT_NE(summary.find(row.summary_part), std::string::npos) << summary;
        } else {
            EXPECT_EQ(summary, kDefaultSummary); // nothing changed
        }
    }
}

// Going back to auto must also drop the chosen 800x600; clearing the flag alone would leave the
// old size in place.
TEST_F(GraphicsOptions, WindowAutoResetsTheSize) {
    ASSERT_TRUE(apply_option("window", "800x600"));
    EXPECT_FALSE(gfxopts::window_auto);
    ASSERT_TRUE(apply_option("window", "auto"));
    EXPECT_TRUE(gfxopts::window_auto);
    EXPECT_EQ(gfxopts::window_width, 1280);
    EXPECT_EQ(gfxopts::window_height, 720);
}

TEST_F(GraphicsOptions, ResolutionScaleResetsTheDownsample) {
    // Set directly to a value other than 1, so that the reset by res_scale can be seen.
    gfxopts::downsample = 3;
    ASSERT_TRUE(apply_option("res_scale", "2"));
    EXPECT_EQ(gfxopts::downsample, 1);
}

TEST_F(GraphicsOptions, PublishHandsTheValuesToTheGraphicsCode) {
    struct Row {
        std::vector<std::pair<const char*, const char*>> options;
        float published;
        float width_factor;
        const char* live;
    };
    // The width factor is the aspect divided by 4:3: 64/27 over 4/3 is 1.778, and 16/9 over 4/3 is
    // 1.333. Expand publishes -1 and takes the window's aspect instead, 2.0 over 4/3 being 1.5.
    // Original publishes 0 and gives the factor 1. It also turns the live hud off although the hud
    // option is still expand.
    const Row rows[] = {
        {{{"aspect", "21:9"}}, 64.0f / 27.0f, 1.7777778f, "live: crop=1 fog=original hud=1 aspect=2.370"},
        {{{"aspect", "original"}}, 0.0f, 1.0f, "live: crop=1 fog=original hud=0 aspect=0.000"},
        {{{"aspect", "expand"}}, -1.0f, 1.5f, "live: crop=1 fog=original hud=1 aspect=-1.000"},
        {{{"hud", "original"}, {"border", "original"}, {"fog", "off"}},
         16.0f / 9.0f,
         1.3333334f,
         "live: crop=0 fog=off hud=0 aspect=1.778"},
    };
    for (const Row& row : rows) {
        zanth_test::restore_graphics_defaults();
        // This has to follow the restore, which puts the window's aspect back to 4:3; expand would
        // then give the factor 1 and look like original.
        gfxopts::window_aspect.store(2.0f); // the window of an expanded view
        for (const auto& [key, value] : row.options) ASSERT_TRUE(apply_option(key, value));
        SCOPED_TRACE(gfxopts::summary());
        EXPECT_FLOAT_EQ(gfxopts::published_aspect.load(), row.published);
        EXPECT_FLOAT_EQ(zanth::widescreen::width_factor(), row.width_factor);
        EXPECT_EQ(gfxopts::live_summary(), row.live);
    }
}

TEST_F(GraphicsOptions, PresetNames) {
    EXPECT_EQ(gfxopts::current_preset_name(), "enhanced");
    ASSERT_TRUE(apply_option("refresh", "original"));
    EXPECT_EQ(gfxopts::current_preset_name(), "custom");

    // The capture stays open to the end of the test because the preset and draw-distance changes
    // print lines.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(apply_option("preset", "original"));
    EXPECT_EQ(gfxopts::current_preset_name(), "original");
    EXPECT_EQ(zanth::drawdist::mode_name(), "original");
    EXPECT_EQ(gfxopts::aspect, "original");
    EXPECT_FALSE(gfxopts::split_wide);
    // Options outside the preset's six play no part.
    ASSERT_TRUE(apply_option("msaa", "0"));
    ASSERT_TRUE(apply_option("dd_buffers", "original"));
    EXPECT_EQ(gfxopts::current_preset_name(), "original");
    // The distance 2x belongs to neither preset, so this one option is enough to make the name
    // custom.
    ASSERT_TRUE(apply_option("draw_distance", "2x"));
    EXPECT_EQ(gfxopts::current_preset_name(), "custom");
    ASSERT_TRUE(apply_option("preset", "enhanced"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gfxopts::current_preset_name(), "enhanced");
}

} // namespace graphics_options_test
