// The draw-distance state is the process's: the settings, the governor's statistics, the course count,
// the far-plane rule's base, the zones and the world-item pass. Every test that moves it starts from and
// goes back to the start-up values.
#pragma once

#include "gfx/course_starts.h"
#include "gfx/dd_governor.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/world_items.h"
#include "gfx/zones.h"

#include <gtest/gtest.h>

namespace zanth_test {

inline void restore_draw_distance_defaults() {
    namespace dd = zanth::drawdist;
    testing::internal::CaptureStdout(); // the mode's line
    dd::set_mode("full");
    testing::internal::GetCapturedStdout();
    dd::set_show_all(-1);
    dd::set_buffers_mode("bigger");
    dd::set_load_margin(1.0f);
    dd::set_applied_ratio(1.0f);
    dd::set_base_far_seen(0.0f);
    dd::set_timing_source(nullptr);
    dd::reset_statistics();
    dd::reset_course_starts();
    zanth::zones::forget();
    dd::world_item_pass().forget();
}

class DrawDistanceTest : public testing::Test {
protected:
    void SetUp() override { restore_draw_distance_defaults(); }
    void TearDown() override { restore_draw_distance_defaults(); }
};

} // namespace zanth_test
